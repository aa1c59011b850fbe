<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints a record document (labelled values, long texts, table sections) of a form that has no
  style sheet of its own: A4 portrait.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'210mm'"/>
  <xsl:param name="page-height" select="'297mm'"/>
</xsl:stylesheet>
