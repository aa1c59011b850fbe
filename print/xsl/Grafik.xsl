<?xml version="1.0" encoding="UTF-8"?>
<!--
  Prints one chart of an evaluation folder on a page of its own: the logo, when the document
  names one, and the picture named in BILD, which lies beside the print document (a relative
  name resolves against the document's folder), fitted to the page.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-width" select="'297mm'"/>
  <xsl:param name="page-height" select="'210mm'"/>

  <xsl:template match="BILD">
    <fo:block text-align="center" space-before="5mm">
      <fo:external-graphic src="url('{.}')" width="100%" height="150mm"
                           content-width="scale-to-fit" content-height="scale-to-fit"
                           scaling="uniform"/>
    </fo:block>
  </xsl:template>
</xsl:stylesheet>
