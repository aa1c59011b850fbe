<?xml version="1.0" encoding="UTF-8"?>
<!--
  Exports the liquidity of a year: per person the year's total with the rows grouped by
  income/expense kind beneath, the footer with the sum.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-class" select="'grid'"/>
</xsl:stylesheet>
