<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints the contents page of an evaluation folder: the caption (folder name and person) and
  one line per entry (AWLINK with BEZEICHNUNG), in the order of the folder's pages.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>

  <xsl:template match="DRUCK/BODY">
    <fo:block font-size="12pt" font-weight="bold" space-after="3mm">Inhalt</fo:block>
    <fo:block>
      <xsl:apply-templates select="AWLINK"/>
    </fo:block>
  </xsl:template>

  <xsl:template match="AWLINK">
    <fo:block font-size="10pt" space-after="1.5mm" border-bottom="0.4pt solid {$rule-color}"
              padding-bottom="0.5mm">
      <xsl:value-of select="BEZEICHNUNG"/>
    </fo:block>
  </xsl:template>
</xsl:stylesheet>
