<?xml version="1.0" encoding="UTF-8"?>
<!--
  Common part of the generic export style sheets: the print document as a plain HTML page of
  tables, which spreadsheet programs open as a sheet. generic-record.xsl and generic-grid.xsl
  import it.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:param name="page-class" select="'record'"/>

  <xsl:template match="/">
    <html lang="de">
      <head>
        <title><xsl:value-of select="DRUCK/CAPTION"/></title>
        <style type="text/css">
          body { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; margin-bottom: 8pt; }
          th, td { border: 0.5pt solid #B0B0B0; padding: 2pt 4pt; vertical-align: top; }
          th { background: #E4E8EE; }
          td.label { font-weight: bold; }
          tr.footer td { font-weight: bold; border-top: 1.5pt solid #333333; }
          .group { font-weight: bold; background: #F1F3F6; }
        </style>
      </head>
      <body class="{$page-class}">
        <xsl:apply-templates select="DRUCK"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="DRUCK">
    <h1><xsl:value-of select="CAPTION"/></h1>
    <xsl:for-each select="WHRG | JAHR">
      <p><xsl:value-of select="."/></p>
    </xsl:for-each>
    <xsl:apply-templates select="*[not(self::LOGO or self::CAPTION or self::WHRG or self::JAHR)]"/>
  </xsl:template>

  <xsl:template match="DRUCK/BODY | DRUCK/DATEN">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template name="align">
    <xsl:param name="code" select="AUSRICHTUNG"/>
    <xsl:choose>
      <xsl:when test="normalize-space($code) = '1'">
        <xsl:attribute name="align">right</xsl:attribute>
      </xsl:when>
      <xsl:when test="normalize-space($code) = '2'">
        <xsl:attribute name="align">center</xsl:attribute>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================ records -->

  <xsl:template match="EINTRAG">
    <xsl:choose>
      <xsl:when test="DATENKOPF">
        <xsl:call-template name="table"/>
        <xsl:apply-templates select="*[not(self::DATENKOPF or self::DATEN)]"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:if test="ATTRIBUT">
          <table>
            <xsl:apply-templates select="ATTRIBUT"/>
          </table>
        </xsl:if>
        <xsl:apply-templates select="*[not(self::ATTRIBUT)]"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A long text gives one row per line, the label on the first. -->
  <xsl:template match="ATTRIBUT">
    <xsl:choose>
      <xsl:when test="TEXTBESCHREIBUNG">
        <tr>
          <td class="label"><xsl:value-of select="TEXTBESCHREIBUNG"/></td>
          <td><xsl:value-of select="TEXTWERT[1]"/></td>
        </tr>
        <xsl:for-each select="TEXTWERT[position() &gt; 1]">
          <tr><td></td><td><xsl:value-of select="."/></td></tr>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <tr>
          <td class="label"><xsl:value-of select="BESCHREIBUNG"/></td>
          <td><xsl:value-of select="ATTRWERT"/></td>
        </tr>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A table section, or a block of labelled values such as the person of a note. -->
  <xsl:template match="EINTRAG/*" priority="-0.2">
    <xsl:for-each select="BEZEICHNUNG | PERSBEZ">
      <h2><xsl:value-of select="."/></h2>
    </xsl:for-each>
    <xsl:if test="DATENKOPF">
      <xsl:call-template name="table"/>
    </xsl:if>
    <xsl:if test="ATTRIBUT">
      <table>
        <xsl:apply-templates select="ATTRIBUT"/>
      </table>
    </xsl:if>
    <xsl:apply-templates select="*[not(self::BEZEICHNUNG or self::PERSBEZ or self::DATENKOPF
                                       or self::DATEN or self::ATTRIBUT)]"/>
  </xsl:template>

  <!-- ============================================================ tables and grids -->

  <xsl:template name="table">
    <xsl:variable name="heads" select="DATENKOPF[1]/SPALTENKOPF"/>
    <xsl:variable name="count" select="count($heads)"/>
    <table width="100%">
      <xsl:for-each select="$heads">
        <col>
          <xsl:if test="number(BREITE) &gt; 0">
            <xsl:attribute name="width"><xsl:value-of select="concat(BREITE, '%')"/></xsl:attribute>
          </xsl:if>
        </col>
      </xsl:for-each>
      <tr>
        <xsl:for-each select="$heads">
          <th>
            <xsl:call-template name="align"/>
            <xsl:value-of select="INHALT"/>
          </th>
        </xsl:for-each>
      </tr>
      <xsl:for-each select="DATEN">
        <tr>
          <xsl:for-each select="WERT">
            <td>
              <xsl:call-template name="align"/>
              <xsl:value-of select="INHALT"/>
            </td>
          </xsl:for-each>
        </tr>
        <xsl:if test="*[not(self::WERT)]">
          <tr>
            <td colspan="{$count}">
              <xsl:apply-templates select="*[not(self::WERT)]"/>
            </td>
          </tr>
        </xsl:if>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="DATENKOPF">
    <xsl:if test="not(preceding-sibling::DATENKOPF)">
      <xsl:for-each select="..">
        <xsl:call-template name="table"/>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>
  <xsl:template match="DATEN[not(parent::DRUCK)]"/>

  <xsl:template match="*[starts-with(local-name(), 'GROUP')]">
    <table width="100%">
      <tr><td class="group"><xsl:value-of select="GRPBEZ"/></td></tr>
    </table>
    <xsl:apply-templates select="*[not(self::GRPBEZ)]"/>
  </xsl:template>

  <xsl:template match="FUSSZEILE">
    <table width="100%">
      <tr class="footer">
        <xsl:for-each select="WERT">
          <td>
            <xsl:call-template name="align"/>
            <xsl:value-of select="INHALT"/>
          </td>
        </xsl:for-each>
      </tr>
    </table>
  </xsl:template>

  <xsl:template match="GRPCOUNT"/>

  <xsl:template match="*">
    <xsl:apply-templates select="*"/>
    <xsl:if test="not(*)"><p><xsl:value-of select="."/></p></xsl:if>
  </xsl:template>

</xsl:stylesheet>
