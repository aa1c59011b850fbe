<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the self-disclosure: per person (PERSON) the block of personal data, then the income
  and expenses and the assets (ART with ARTBEZ), whose groups, column heads, rows and footers
  carry the prefix of their level ("LQ_", "ANL_"). A4 landscape, as the asset list runs wide.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>

  <xsl:template match="PERSON">
    <fo:block space-before="5mm">
      <xsl:apply-templates select="*"/>
    </fo:block>
  </xsl:template>

  <xsl:template match="ART">
    <fo:block space-before="3mm">
      <fo:block font-weight="bold" font-size="11pt" space-after="1.5mm" keep-with-next="always">
        <xsl:value-of select="ARTBEZ"/>
      </fo:block>
      <xsl:if test="PERSDATEN">
        <fo:table table-layout="fixed" width="120mm" space-after="2mm">
          <fo:table-column column-width="35mm"/>
          <fo:table-column column-width="85mm"/>
          <fo:table-body>
            <xsl:for-each select="PERSDATEN">
              <fo:table-row>
                <fo:table-cell padding="0.5mm 1mm">
                  <fo:block><xsl:value-of select="BESCHREIBUNG"/></fo:block>
                </fo:table-cell>
                <fo:table-cell padding="0.5mm 1mm">
                  <fo:block><xsl:value-of select="ATTRWERT"/></fo:block>
                </fo:table-cell>
              </fo:table-row>
            </xsl:for-each>
          </fo:table-body>
        </fo:table>
      </xsl:if>
      <xsl:apply-templates select="*[not(self::ARTBEZ or self::PERSDATEN)]"/>
    </fo:block>
  </xsl:template>

  <!-- Groups of a level: the group value, then what the group holds, indented when nested. -->
  <xsl:template match="*[contains(local-name(), '_GROUP')]">
    <fo:block space-before="1.5mm">
      <xsl:if test="contains(local-name(..), '_GROUP')">
        <xsl:attribute name="margin-left">4mm</xsl:attribute>
      </xsl:if>
      <fo:block font-weight="bold" background-color="{$group-background}" padding="0.8mm 1mm"
                space-after="1mm" keep-with-next="always">
        <xsl:value-of select="*[contains(local-name(), '_GRPBEZ')]"/>
      </fo:block>
      <xsl:apply-templates select="*[not(contains(local-name(), '_GRPBEZ'))]"/>
    </fo:block>
  </xsl:template>

  <!-- The column heads of a level with the rows that follow them up to the next heads. -->
  <xsl:template match="*[contains(local-name(), '_DATENKOPF')]">
    <xsl:variable name="prefix" select="substring-before(local-name(), 'DATENKOPF')"/>
    <xsl:variable name="heads" select="*"/>
    <xsl:variable name="count" select="count($heads)"/>
    <xsl:variable name="head" select="generate-id()"/>
    <fo:table table-layout="fixed" width="100%" space-after="1mm">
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
        <xsl:for-each select="following-sibling::*[local-name() = concat($prefix, 'DATEN')]
                              [generate-id(preceding-sibling::*[local-name() =
                               concat($prefix, 'DATENKOPF')][1]) = $head]">
          <fo:table-row>
            <xsl:for-each select="*">
              <xsl:call-template name="cell"/>
            </xsl:for-each>
          </fo:table-row>
        </xsl:for-each>
      </fo:table-body>
    </fo:table>
  </xsl:template>

  <xsl:template match="*[contains(local-name(), '_DATEN') and
                         not(contains(local-name(), '_DATENKOPF'))]"/>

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
