<?xml version="1.0" encoding="UTF-8"?>
<!--
  Common layout of the generic print style sheets: an A4 page with the caption (and the logo,
  when the document names one) at the top, page numbers at the bottom, labelled values, table
  sections, group titles and footer lines. generic-record.xsl and generic-grid.xsl import it and
  set the page orientation.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">

  <xsl:output method="xml" encoding="UTF-8" indent="no"/>

  <xsl:param name="page-width" select="'210mm'"/>
  <xsl:param name="page-height" select="'297mm'"/>
  <xsl:param name="label-width" select="'45mm'"/>
  <!--
    'nein' for a part of a larger document (a page of an evaluation folder): the part cannot
    know the whole's page count, so its footer numbers its pages without a total.
  -->
  <xsl:param name="page-total" select="'ja'"/>
  <!--
    The size of the grid tables' text (empty: the page's) and whether their words may be
    hyphenated: a sheet whose columns are many and narrow sets a smaller size, so that an amount
    stays inside its column instead of running into the next one, and lets long words break.
  -->
  <xsl:param name="table-font-size" select="''"/>
  <xsl:param name="table-hyphenate" select="'false'"/>

  <xsl:variable name="line-color" select="'#9A9A9A'"/>
  <xsl:variable name="rule-color" select="'#D0D0D0'"/>
  <xsl:variable name="head-background" select="'#E4E8EE'"/>
  <xsl:variable name="group-background" select="'#F1F3F6'"/>

  <!-- ============================================================ page frame -->

  <xsl:template match="/">
    <!-- Fonts with every letter of a name, embedded through the processor's fop.xconf. -->
    <fo:root font-family="Liberation Sans, DejaVu Sans" font-size="9pt" line-height="1.25" language="de">
      <fo:layout-master-set>
        <fo:simple-page-master master-name="seite" page-width="{$page-width}"
                               page-height="{$page-height}" margin-top="12mm"
                               margin-bottom="10mm" margin-left="18mm" margin-right="15mm">
          <fo:region-body margin-bottom="12mm"/>
          <fo:region-after extent="8mm"/>
        </fo:simple-page-master>
      </fo:layout-master-set>
      <fo:page-sequence master-reference="seite">
        <fo:static-content flow-name="xsl-region-after">
          <fo:block font-size="7.5pt" color="#555555" border-top="0.4pt solid {$line-color}"
                    padding-top="1mm" text-align-last="justify">
            <xsl:value-of select="DRUCK/CAPTION"/>
            <fo:leader leader-pattern="space"/>
            <xsl:text>Seite </xsl:text>
            <fo:page-number/>
            <xsl:if test="$page-total != 'nein'">
              <xsl:text> von </xsl:text>
              <fo:page-number-citation ref-id="dokument-ende"/>
            </xsl:if>
          </fo:block>
        </fo:static-content>
        <fo:flow flow-name="xsl-region-body">
          <xsl:apply-templates select="DRUCK"/>
          <fo:block id="dokument-ende"/>
        </fo:flow>
      </fo:page-sequence>
    </fo:root>
  </xsl:template>

  <xsl:template match="DRUCK">
    <xsl:choose>
      <xsl:when test="LOGO">
        <fo:table table-layout="fixed" width="100%">
          <fo:table-column column-width="proportional-column-width(3)"/>
          <fo:table-column column-width="proportional-column-width(2)"/>
          <fo:table-body>
            <fo:table-row>
              <fo:table-cell display-align="after">
                <xsl:call-template name="caption"/>
              </fo:table-cell>
              <fo:table-cell>
                <fo:block text-align="end">
                  <xsl:apply-templates select="LOGO"/>
                </fo:block>
              </fo:table-cell>
            </fo:table-row>
          </fo:table-body>
        </fo:table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="caption"/>
      </xsl:otherwise>
    </xsl:choose>
    <fo:block border-bottom="0.8pt solid #333333" space-after="4mm" padding-bottom="1mm">
      <xsl:for-each select="WHRG | JAHR">
        <fo:block font-size="9pt"><xsl:value-of select="."/></fo:block>
      </xsl:for-each>
    </fo:block>
    <xsl:apply-templates select="*[not(self::LOGO or self::CAPTION or self::WHRG or self::JAHR)]"/>
  </xsl:template>

  <xsl:template name="caption">
    <fo:block font-size="16pt" font-weight="bold" color="#1F2A3A" keep-with-next="always">
      <xsl:value-of select="/DRUCK/CAPTION"/>
    </fo:block>
  </xsl:template>

  <!-- The logo is "///" followed by a picture path. -->
  <xsl:template match="LOGO">
    <xsl:variable name="path">
      <xsl:choose>
        <xsl:when test="starts-with(., '///')"><xsl:value-of select="substring(., 4)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="uri">
      <xsl:choose>
        <xsl:when test="starts-with($path, '/')">
          <xsl:value-of select="concat('file://', $path)"/>
        </xsl:when>
        <xsl:when test="substring($path, 2, 1) = ':' and string-length($path) &gt; 2">
          <xsl:value-of select="concat('file:///', translate($path, '\', '/'))"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="$path"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <fo:external-graphic src="url('{$uri}')" width="60mm" height="18mm"
                         content-width="scale-down-to-fit" content-height="scale-down-to-fit"
                         scaling="uniform"/>
  </xsl:template>

  <!-- ============================================================ containers and records -->

  <xsl:template match="DRUCK/BODY | DRUCK/DATEN">
    <fo:block>
      <xsl:apply-templates select="*"/>
    </fo:block>
  </xsl:template>

  <!-- A record: labelled values and table sections. A later record is set off by a line. -->
  <xsl:template match="EINTRAG">
    <fo:block>
      <xsl:if test="preceding-sibling::EINTRAG and not(DATENKOPF)">
        <xsl:attribute name="space-before">4mm</xsl:attribute>
        <xsl:attribute name="padding-top">2mm</xsl:attribute>
        <xsl:attribute name="border-top">0.4pt solid <xsl:value-of select="$line-color"/></xsl:attribute>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="DATENKOPF">
          <xsl:call-template name="table"/>
          <xsl:apply-templates select="*[not(self::DATENKOPF or self::DATEN)]"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:apply-templates select="*"/>
        </xsl:otherwise>
      </xsl:choose>
    </fo:block>
  </xsl:template>

  <xsl:template match="ATTRIBUT">
    <fo:list-block provisional-distance-between-starts="{$label-width}"
                   provisional-label-separation="3mm" space-after="0.8mm">
      <fo:list-item>
        <fo:list-item-label end-indent="label-end()">
          <fo:block font-weight="bold" color="#333333">
            <xsl:value-of select="BESCHREIBUNG | TEXTBESCHREIBUNG"/>
          </fo:block>
        </fo:list-item-label>
        <fo:list-item-body start-indent="body-start()">
          <xsl:choose>
            <xsl:when test="TEXTWERT">
              <xsl:for-each select="TEXTWERT">
                <xsl:call-template name="text-line"/>
              </xsl:for-each>
            </xsl:when>
            <xsl:otherwise>
              <fo:block linefeed-treatment="preserve">
                <xsl:value-of select="ATTRWERT"/>
              </fo:block>
            </xsl:otherwise>
          </xsl:choose>
        </fo:list-item-body>
      </fo:list-item>
    </fo:list-block>
  </xsl:template>

  <!-- One line of a long text; an empty line keeps its height. -->
  <xsl:template name="text-line">
    <fo:block white-space-collapse="false" white-space-treatment="preserve"
              wrap-option="wrap">
      <xsl:choose>
        <xsl:when test="string-length(.) &gt; 0"><xsl:value-of select="."/></xsl:when>
        <xsl:otherwise><xsl:text>&#160;</xsl:text></xsl:otherwise>
      </xsl:choose>
    </fo:block>
  </xsl:template>

  <!--
    Any other element of a record is a block of its own: a table section (BEZEICHNUNG,
    DATENKOPF, DATEN, or a grid inside) or a block of labelled values such as the person of a
    note (PERSBEZ and ATTRIBUT).
  -->
  <xsl:template match="EINTRAG/*" priority="-0.2">
    <fo:block space-before="3mm">
      <xsl:for-each select="BEZEICHNUNG | PERSBEZ">
        <fo:block font-size="10.5pt" font-weight="bold" color="#1F2A3A" space-after="1.2mm"
                  keep-with-next="always">
          <xsl:value-of select="."/>
        </fo:block>
      </xsl:for-each>
      <xsl:if test="DATENKOPF">
        <xsl:call-template name="table"/>
      </xsl:if>
      <xsl:apply-templates
          select="*[not(self::BEZEICHNUNG or self::PERSBEZ or self::DATENKOPF or self::DATEN)]"/>
    </fo:block>
  </xsl:template>

  <!-- ============================================================ tables -->

  <xsl:template name="align">
    <xsl:param name="code" select="AUSRICHTUNG"/>
    <xsl:attribute name="text-align">
      <xsl:choose>
        <xsl:when test="normalize-space($code) = '1'">end</xsl:when>
        <xsl:when test="normalize-space($code) = '2'">center</xsl:when>
        <xsl:otherwise>start</xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
  </xsl:template>

  <xsl:template name="table-font">
    <xsl:if test="$table-font-size != ''">
      <xsl:attribute name="font-size"><xsl:value-of select="$table-font-size"/></xsl:attribute>
    </xsl:if>
  </xsl:template>

  <xsl:template name="table-hyphenation">
    <xsl:if test="$table-hyphenate = 'true'">
      <xsl:attribute name="hyphenate">true</xsl:attribute>
    </xsl:if>
  </xsl:template>

  <xsl:template name="column">
    <xsl:param name="width" select="BREITE"/>
    <fo:table-column>
      <xsl:attribute name="column-width">
        <xsl:choose>
          <xsl:when test="number($width) &gt; 0">
            <xsl:value-of select="concat('proportional-column-width(', number($width), ')')"/>
          </xsl:when>
          <xsl:otherwise>proportional-column-width(1)</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
    </fo:table-column>
  </xsl:template>

  <xsl:template name="cell">
    <xsl:param name="source" select="."/>
    <fo:table-cell padding="0.7mm 1mm" border-bottom="0.3pt solid {$rule-color}">
      <fo:block wrap-option="wrap" linefeed-treatment="preserve">
        <xsl:call-template name="table-hyphenation"/>
        <xsl:call-template name="align">
          <xsl:with-param name="code" select="$source/AUSRICHTUNG"/>
        </xsl:call-template>
        <xsl:value-of select="$source/INHALT"/>
      </fo:block>
    </fo:table-cell>
  </xsl:template>

  <!--
    The table of the context element: the columns of its first DATENKOPF, one row per DATEN.
    The detail content of a master row (groups, blocks, footers inside its DATEN) follows the
    row, indented, across all columns.
  -->
  <xsl:template name="table">
    <xsl:variable name="heads" select="DATENKOPF[1]/SPALTENKOPF"/>
    <xsl:variable name="count" select="count($heads)"/>
    <xsl:if test="$count &gt; 0">
      <fo:table table-layout="fixed" width="100%" space-after="2mm">
        <xsl:call-template name="table-font"/>
        <xsl:for-each select="$heads">
          <xsl:call-template name="column"/>
        </xsl:for-each>
        <fo:table-header>
          <fo:table-row background-color="{$head-background}" font-weight="bold">
            <xsl:for-each select="$heads">
              <fo:table-cell padding="0.8mm 1mm" border-bottom="0.6pt solid {$line-color}">
                <fo:block wrap-option="wrap">
                  <xsl:call-template name="table-hyphenation"/>
                  <xsl:call-template name="align"/>
                  <xsl:value-of select="INHALT"/>
                </fo:block>
              </fo:table-cell>
            </xsl:for-each>
          </fo:table-row>
        </fo:table-header>
        <fo:table-body>
          <xsl:choose>
            <xsl:when test="DATEN">
              <xsl:for-each select="DATEN">
                <fo:table-row>
                  <xsl:for-each select="WERT[position() &lt;= $count]">
                    <xsl:call-template name="cell"/>
                  </xsl:for-each>
                  <xsl:call-template name="empty-cells">
                    <xsl:with-param name="n" select="$count - count(WERT)"/>
                  </xsl:call-template>
                </fo:table-row>
                <xsl:if test="*[not(self::WERT)]">
                  <fo:table-row>
                    <fo:table-cell number-columns-spanned="{$count}" padding="1mm 0 1.5mm 5mm">
                      <fo:block>
                        <xsl:apply-templates select="*[not(self::WERT)]"/>
                      </fo:block>
                    </fo:table-cell>
                  </fo:table-row>
                </xsl:if>
              </xsl:for-each>
            </xsl:when>
            <xsl:otherwise>
              <fo:table-row>
                <fo:table-cell number-columns-spanned="{$count}" padding="0.7mm 1mm">
                  <fo:block color="#666666">(keine Einträge)</fo:block>
                </fo:table-cell>
              </fo:table-row>
            </xsl:otherwise>
          </xsl:choose>
        </fo:table-body>
      </fo:table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="empty-cells">
    <xsl:param name="n" select="0"/>
    <xsl:if test="$n &gt; 0">
      <fo:table-cell border-bottom="0.3pt solid {$rule-color}"><fo:block/></fo:table-cell>
      <xsl:call-template name="empty-cells">
        <xsl:with-param name="n" select="$n - 1"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ============================================================ grids -->

  <!-- A data block written straight into a group, a container or a master row. -->
  <xsl:template match="DATENKOPF">
    <xsl:variable name="holder" select=".."/>
    <xsl:if test="not(preceding-sibling::DATENKOPF)">
      <xsl:for-each select="$holder">
        <xsl:call-template name="table"/>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>
  <xsl:template match="DATEN[not(parent::DRUCK)]"/>

  <xsl:template match="*[starts-with(local-name(), 'GROUP')]">
    <fo:block space-before="2mm">
      <xsl:if test="ancestor::*[starts-with(local-name(), 'GROUP')]">
        <xsl:attribute name="margin-left">4mm</xsl:attribute>
      </xsl:if>
      <fo:block font-weight="bold" background-color="{$group-background}" padding="0.8mm 1mm"
                space-after="1mm" keep-with-next="always" border-left="1.5pt solid #4A6A8F">
        <xsl:value-of select="GRPBEZ"/>
      </fo:block>
      <xsl:apply-templates select="*[not(self::GRPBEZ)]"/>
    </fo:block>
  </xsl:template>

  <!--
    A footer line under the rows of a level: the widths of its own cells when they carry them,
    else those of the level's column header.
  -->
  <xsl:template match="FUSSZEILE">
    <xsl:variable name="cells" select="WERT"/>
    <xsl:variable name="count" select="count($cells)"/>
    <xsl:variable name="heads"
        select="(../DATENKOPF | ../EINTRAG/DATENKOPF
                 | ../*[starts-with(local-name(), 'GROUP')]//DATENKOPF)[1]/SPALTENKOPF"/>
    <xsl:if test="$count &gt; 0">
      <fo:table table-layout="fixed" width="100%" space-after="2mm" font-weight="bold"
                keep-with-previous="always">
        <xsl:call-template name="table-font"/>
        <xsl:choose>
          <xsl:when test="count($cells[number(BREITE) &gt; 0]) = $count">
            <xsl:for-each select="$cells"><xsl:call-template name="column"/></xsl:for-each>
          </xsl:when>
          <xsl:when test="count($heads) = $count">
            <xsl:for-each select="$heads"><xsl:call-template name="column"/></xsl:for-each>
          </xsl:when>
          <xsl:otherwise>
            <xsl:for-each select="$cells">
              <xsl:call-template name="column">
                <xsl:with-param name="width" select="1"/>
              </xsl:call-template>
            </xsl:for-each>
          </xsl:otherwise>
        </xsl:choose>
        <fo:table-body>
          <fo:table-row>
            <xsl:for-each select="$cells">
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
    </xsl:if>
  </xsl:template>

  <!-- Counts the query result's groups for sheets of its own; nothing to show here. -->
  <xsl:template match="GRPCOUNT"/>

  <!-- Texts of unknown elements are still shown. -->
  <xsl:template match="*">
    <fo:block>
      <xsl:apply-templates select="*"/>
      <xsl:if test="not(*)"><xsl:value-of select="."/></xsl:if>
    </fo:block>
  </xsl:template>

</xsl:stylesheet>
