<?xml version="1.0" encoding="UTF-8"?>
<!--
  The asset overview: a flat list of entries, each with its nesting LEVEL and TYPE (0 a block of
  rows with its column heads, 1 a group caption, 2 a footer of sums). A4 landscape.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>

  <xsl:template match="BODY/EINTRAG">
    <xsl:variable name="indent" select="concat(number(LEVEL) * 4, 'mm')"/>
    <xsl:choose>
      <xsl:when test="TYPE = '1'">
        <fo:block margin-left="{$indent}" space-before="2mm" font-weight="bold"
                  background-color="{$group-background}" padding="0.6mm 1mm"
                  keep-with-next="always">
          <xsl:value-of select="GRPBEZ"/>
        </fo:block>
      </xsl:when>
      <xsl:when test="TYPE = '2' and DATENKOPF">
        <fo:block margin-left="{$indent}" font-weight="bold">
          <xsl:call-template name="table"/>
        </fo:block>
      </xsl:when>
      <xsl:when test="TYPE = '2'">
        <fo:block margin-left="{$indent}" font-weight="bold" text-align="end" space-after="2mm">
          <xsl:for-each select="DATEN/WERT[INHALT != '']">
            <xsl:if test="position() &gt; 1"><xsl:text>   </xsl:text></xsl:if>
            <xsl:value-of select="INHALT"/>
          </xsl:for-each>
        </fo:block>
      </xsl:when>
      <xsl:otherwise>
        <fo:block margin-left="{$indent}">
          <xsl:call-template name="table"/>
        </fo:block>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
