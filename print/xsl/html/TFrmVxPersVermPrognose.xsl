<?xml version="1.0" encoding="UTF-8"?>
<!--
  Exports the ten-year asset forecast: per person the yearly totals with the assets beneath,
  grouped by asset-type group and type, the footer with the yearly sums.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-class" select="'grid'"/>
</xsl:stylesheet>
