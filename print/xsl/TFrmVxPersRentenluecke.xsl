<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the pension gap ("Altersvorsorgeberechnung"): the customer with the standard address,
  the pension's start and end and the currency, then the three blocks income, assets and result,
  each a list of labelled values. A4 portrait.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>

  <xsl:template match="DRUCK/PERSON">
    <fo:block space-after="4mm">
      <fo:block font-size="11pt" font-weight="bold">
        <xsl:value-of select="concat(VORNAME, ' ', NAME)"/>
      </fo:block>
      <xsl:if test="string(GEBURTSDATUM)">
        <fo:block>
          <xsl:text>geb. am </xsl:text>
          <xsl:value-of select="GEBURTSDATUM"/>
        </fo:block>
      </xsl:if>
      <xsl:if test="string(STRASSE)">
        <fo:block><xsl:value-of select="STRASSE"/></fo:block>
      </xsl:if>
      <xsl:if test="string(PLZ) or string(ORT)">
        <fo:block><xsl:value-of select="normalize-space(concat(PLZ, ' ', ORT))"/></fo:block>
      </xsl:if>
    </fo:block>
    <xsl:apply-templates select="DATEN"/>
  </xsl:template>

  <xsl:template match="PERSON/DATEN">
    <fo:table table-layout="fixed" width="130mm" space-after="3mm">
      <fo:table-column column-width="75mm"/>
      <fo:table-column column-width="55mm"/>
      <fo:table-body>
        <xsl:for-each select="BEGINN | ENDE">
          <fo:table-row>
            <fo:table-cell padding="0.6mm 1mm">
              <fo:block><xsl:value-of select="*[1]"/></fo:block>
            </fo:table-cell>
            <fo:table-cell padding="0.6mm 1mm">
              <fo:block text-align="end"><xsl:value-of select="*[2]"/></fo:block>
            </fo:table-cell>
          </fo:table-row>
        </xsl:for-each>
        <fo:table-row>
          <fo:table-cell padding="0.6mm 1mm">
            <fo:block>Währung</fo:block>
          </fo:table-cell>
          <fo:table-cell padding="0.6mm 1mm">
            <fo:block text-align="end"><xsl:value-of select="WHRG"/></fo:block>
          </fo:table-cell>
        </fo:table-row>
      </fo:table-body>
    </fo:table>
    <xsl:apply-templates select="EINKOMMEN | VERMOEGEN | ERGEBNIS"/>
  </xsl:template>

  <!-- A block: its title on a light band, then its items as label and value. -->
  <xsl:template match="EINKOMMEN | VERMOEGEN | ERGEBNIS">
    <fo:block space-before="3mm" keep-together.within-page="always">
      <fo:block font-weight="bold" background-color="{$group-background}" padding="0.8mm 1mm"
                space-after="1mm">
        <xsl:value-of select="BESCHREIBUNG"/>
      </fo:block>
      <fo:table table-layout="fixed" width="130mm">
        <fo:table-column column-width="75mm"/>
        <fo:table-column column-width="55mm"/>
        <fo:table-body>
          <xsl:for-each select="*[not(self::BESCHREIBUNG)]">
            <fo:table-row>
              <xsl:if test="position() = last()">
                <xsl:attribute name="font-weight">bold</xsl:attribute>
              </xsl:if>
              <fo:table-cell padding="0.6mm 1mm" border-bottom="0.4pt solid {$rule-color}">
                <fo:block><xsl:value-of select="BEZEICHNUNG"/></fo:block>
              </fo:table-cell>
              <fo:table-cell padding="0.6mm 1mm" border-bottom="0.4pt solid {$rule-color}">
                <fo:block text-align="end"><xsl:value-of select="WERT"/></fo:block>
              </fo:table-cell>
            </fo:table-row>
          </xsl:for-each>
        </fo:table-body>
      </fo:table>
    </fo:block>
  </xsl:template>
</xsl:stylesheet>
