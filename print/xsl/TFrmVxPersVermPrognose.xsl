<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the ten-year asset forecast: per person the yearly totals with the assets beneath,
  grouped by asset-type group and type, the footer with the yearly sums.
  A4 landscape, as the grid runs wide; the tables in 7 points, so that ten amounts of up to a
  million with sign fit their columns (in 9 points they ran into each other), with long words
  hyphenated.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>
  <xsl:param name="table-font-size" select="'7pt'"/>
  <xsl:param name="table-hyphenate" select="'true'"/>
</xsl:stylesheet>
