<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the distributions of a closed-end fund holding: its data as labelled values, the
  remark and the fund's distribution percentages beside the holding's amounts, whose data
  groups stand as one line above the table. A4 portrait.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'210mm'"/>
  <xsl:param name="page-height" select="'297mm'"/>

  <xsl:template match="EINTRAG/*[DATENGRUPPEN]">
    <fo:block space-before="3mm">
      <fo:block font-size="10.5pt" font-weight="bold" color="#1F2A3A" space-after="1.2mm"
                keep-with-next="always">
        <xsl:value-of select="BEZEICHNUNG"/>
      </fo:block>
      <fo:block font-style="italic" space-after="1mm" keep-with-next="always">
        <xsl:for-each select="DATENGRUPPEN/DATENGRUPPE">
          <xsl:if test="position() &gt; 1"><xsl:text> / </xsl:text></xsl:if>
          <xsl:value-of select="."/>
        </xsl:for-each>
      </fo:block>
      <xsl:call-template name="table"/>
    </fo:block>
  </xsl:template>
</xsl:stylesheet>
