<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints an insurance contract: its data as labelled values, the remark, then the tables of
  risks, payouts, surrender values, loans and additional details. A4 portrait.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'210mm'"/>
  <xsl:param name="page-height" select="'297mm'"/>
</xsl:stylesheet>
