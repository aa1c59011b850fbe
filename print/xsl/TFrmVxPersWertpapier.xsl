<?xml version="1.0" encoding="UTF-8"?>
<!--
  Depot overview ("Depotübersicht"): the depot's data as labelled values, then the holdings
  ("Bestände") as a table of ten columns on an A4 page in landscape. A depot without holdings
  prints the table's header and a line saying so.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>
  <xsl:param name="label-width" select="'35mm'"/>

  <xsl:template match="BESTAENDE">
    <xsl:apply-imports/>
    <xsl:if test="not(DATEN)">
      <fo:block font-style="italic" color="#555555" space-before="1mm">
        <xsl:text>Keine Bestände vorhanden</xsl:text>
      </fo:block>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
