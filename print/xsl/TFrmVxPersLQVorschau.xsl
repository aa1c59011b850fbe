<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the ten-year liquidity preview: per person the yearly balances with the group rows
  beneath, the footer with the yearly sums.
  A4 landscape, as the grid runs wide.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>
</xsl:stylesheet>
