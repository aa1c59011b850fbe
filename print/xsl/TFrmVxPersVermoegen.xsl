<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the asset composition: the assets grouped by the chosen column, each group headed by
  its value with the sums of amount and share, the footer with the total.
  A4 landscape, as the list runs wide.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>
</xsl:stylesheet>
