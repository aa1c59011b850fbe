<?xml version="1.0" encoding="UTF-8"?>
<!--
  Exports the ten-year liquidity preview: per person the yearly balances with the group rows
  beneath, the footer with the yearly sums.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-class" select="'grid'"/>
</xsl:stylesheet>
