<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the cover analysis: the persons ("P_"), under each person the insured risks with their
  totals ("VR_"), under each risk the contracts' cover rows ("VS_"). A row block (..._BODY) is a
  table with its column heads; a row with nested content is followed by one full-width cell
  holding it, indented. Sums follow their rows (..._FUSSZEILE). A4 landscape, as the contract
  rows run wide.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>

  <!-- Groups of a level: the group value, then what the group holds. -->
  <xsl:template match="*[contains(local-name(), '_GROUP')]">
    <fo:block space-before="1.5mm">
      <fo:block font-weight="bold" background-color="{$group-background}" padding="0.8mm 1mm"
                space-after="1mm" keep-with-next="always">
        <xsl:value-of select="*[contains(local-name(), '_GRPBEZ')]"/>
      </fo:block>
      <xsl:apply-templates select="*[not(contains(local-name(), '_GRPBEZ'))]"/>
    </fo:block>
  </xsl:template>

  <!-- A block of rows of one level: the heads, then every row with what it holds. -->
  <xsl:template match="*[contains(local-name(), '_BODY')]">
    <xsl:variable name="heads" select="*[contains(local-name(), '_DATENKOPF')]/*"/>
    <xsl:variable name="count" select="count($heads)"/>
    <fo:table table-layout="fixed" width="100%" space-before="1mm" space-after="1mm">
      <xsl:if test="starts-with(local-name(), 'P_')">
        <xsl:attribute name="space-before">4mm</xsl:attribute>
      </xsl:if>
      <xsl:for-each select="$heads">
        <xsl:call-template name="column"/>
      </xsl:for-each>
      <fo:table-header>
        <fo:table-row background-color="{$head-background}" font-weight="bold">
          <xsl:for-each select="$heads">
            <xsl:call-template name="cell"/>
          </xsl:for-each>
        </fo:table-row>
      </fo:table-header>
      <fo:table-body>
        <xsl:for-each select="*[contains(local-name(), '_DATEN') and
                                not(contains(local-name(), '_DATENKOPF'))]">
          <fo:table-row>
            <xsl:if test="starts-with(local-name(), 'P_')">
              <xsl:attribute name="font-weight">bold</xsl:attribute>
            </xsl:if>
            <xsl:for-each select="*[contains(local-name(), '_WERT')]">
              <xsl:call-template name="cell"/>
            </xsl:for-each>
          </fo:table-row>
          <xsl:if test="*[not(contains(local-name(), '_WERT'))]">
            <fo:table-row>
              <fo:table-cell number-columns-spanned="{$count}" padding-left="6mm">
                <fo:block>
                  <xsl:apply-templates select="*[not(contains(local-name(), '_WERT'))]"/>
                </fo:block>
              </fo:table-cell>
            </fo:table-row>
          </xsl:if>
        </xsl:for-each>
      </fo:table-body>
    </fo:table>
  </xsl:template>

  <!-- The sums under the rows of a level; cells without sum keep their width only. -->
  <xsl:template match="*[contains(local-name(), '_FUSSZEILE')]">
    <fo:table table-layout="fixed" width="100%" space-after="2mm" font-weight="bold"
              keep-with-previous="always">
      <xsl:for-each select="*">
        <xsl:call-template name="column"/>
      </xsl:for-each>
      <fo:table-body>
        <fo:table-row>
          <xsl:for-each select="*">
            <fo:table-cell padding="0.8mm 1mm" border-top="0.8pt solid #333333">
              <fo:block>
                <xsl:call-template name="align"/>
                <xsl:value-of select="INHALT"/>
              </fo:block>
            </fo:table-cell>
          </xsl:for-each>
        </fo:table-row>
      </fo:table-body>
    </fo:table>
  </xsl:template>
</xsl:stylesheet>
