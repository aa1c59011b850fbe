<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the result of a saved query: the tree list of the result grid (groups with their texts,
  a column header before each group's first row, every row, the footer with the sums), left
  aligned, on A4 landscape as results run wide.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-grid.xsl"/>
</xsl:stylesheet>
