<?xml version="1.0" encoding="UTF-8"?>
<!--
  The income-tax assessment: the results as labelled values, then the tax data as nested runs of
  rows (PERSON, PERSDATEN, VERANLDATEN), each with its column heads. Result rows (ERG...) are
  bold; a row's detail run follows it indented. A4 portrait.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>

  <xsl:template match="DRUCK/WHRG">
    <fo:block space-after="2mm" font-size="8pt">
      <xsl:value-of select="."/>
    </fo:block>
  </xsl:template>

  <xsl:template match="STEUERDATEN">
    <fo:block space-before="3mm">
      <fo:block font-weight="bold" space-after="1.5mm">
        <xsl:value-of select="BEZEICHNUNG"/>
      </fo:block>
      <xsl:apply-templates select="PERSON | PERSDATEN | VERANLDATEN"/>
    </fo:block>
  </xsl:template>

  <xsl:template match="PERSON | PERSDATEN | VERANLDATEN">
    <xsl:variable name="columns" select="count(DATENKOPF/SPALTENKOPF)"/>
    <fo:block space-after="1.5mm">
      <xsl:if test="parent::DATEN">
        <xsl:attribute name="margin-left">5mm</xsl:attribute>
      </xsl:if>
      <fo:table table-layout="fixed" width="100%">
        <xsl:for-each select="DATENKOPF/SPALTENKOPF">
          <fo:table-column>
            <xsl:attribute name="column-width">
              <xsl:choose>
                <xsl:when test="position() = 1">proportional-column-width(3)</xsl:when>
                <xsl:otherwise>proportional-column-width(1)</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
          </fo:table-column>
        </xsl:for-each>
        <fo:table-header>
          <fo:table-row background-color="{$head-background}" font-weight="bold">
            <xsl:for-each select="DATENKOPF/SPALTENKOPF">
              <fo:table-cell padding="0.5mm 1mm">
                <fo:block>
                  <xsl:if test="position() &gt; 1">
                    <xsl:attribute name="text-align">end</xsl:attribute>
                  </xsl:if>
                  <xsl:value-of select="."/>
                </fo:block>
              </fo:table-cell>
            </xsl:for-each>
          </fo:table-row>
        </fo:table-header>
        <fo:table-body>
          <xsl:for-each select="DATEN">
            <fo:table-row border-bottom="0.3pt solid {$rule-color}">
              <xsl:if test="ERGBEZEICHNUNG | ERGEBNIS">
                <xsl:attribute name="font-weight">bold</xsl:attribute>
              </xsl:if>
              <xsl:for-each select="ERGBEZEICHNUNG | WERTBEZEICHNUNG | ERGEBNIS | WERT">
                <fo:table-cell padding="0.5mm 1mm">
                  <fo:block>
                    <xsl:if test="self::ERGEBNIS or self::WERT">
                      <xsl:attribute name="text-align">end</xsl:attribute>
                    </xsl:if>
                    <xsl:value-of select="."/>
                  </fo:block>
                </fo:table-cell>
              </xsl:for-each>
            </fo:table-row>
            <xsl:if test="PERSON | PERSDATEN | VERANLDATEN">
              <fo:table-row>
                <fo:table-cell number-columns-spanned="{$columns}">
                  <xsl:apply-templates select="PERSON | PERSDATEN | VERANLDATEN"/>
                </fo:table-cell>
              </fo:table-row>
            </xsl:if>
          </xsl:for-each>
        </fo:table-body>
      </fo:table>
    </fo:block>
  </xsl:template>
</xsl:stylesheet>
