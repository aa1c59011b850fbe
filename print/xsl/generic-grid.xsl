<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints a grid document (blocks of rows with column headers, groups, footer lines) of a form
  that has no style sheet of its own: A4 landscape, as evaluation grids run wide.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>
</xsl:stylesheet>
