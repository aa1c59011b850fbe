<?xml version="1.0" encoding="UTF-8"?>
<!-- Exports a real-estate object: its data, the remark, depreciation, loans and yearly results. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-class" select="'record'"/>
</xsl:stylesheet>
