<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints a real-estate object for one owner share: the object's data as labelled values, the
  remark, the depreciation (its values before the table of rates), the loans of the share and
  the yearly liquid and tax results. A4 portrait.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'210mm'"/>
  <xsl:param name="page-height" select="'297mm'"/>

  <xsl:template match="EINTRAG/ABSCHREIBUNG">
    <fo:block space-before="3mm">
      <fo:block font-size="10.5pt" font-weight="bold" color="#1F2A3A" space-after="1.2mm"
                keep-with-next="always">
        <xsl:value-of select="BEZEICHNUNG"/>
      </fo:block>
      <xsl:apply-templates select="ATTRIBUT"/>
      <xsl:if test="DATENKOPF/SPALTENKOPF">
        <fo:block space-before="1.5mm">
          <xsl:call-template name="table"/>
        </fo:block>
      </xsl:if>
    </fo:block>
  </xsl:template>
</xsl:stylesheet>
