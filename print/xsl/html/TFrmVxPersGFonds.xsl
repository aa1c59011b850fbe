<?xml version="1.0" encoding="UTF-8"?>
<!-- Exports a closed-end fund holding: its data, the remark and its tables. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="generic-common.xsl"/>
  <xsl:param name="page-class" select="'record'"/>
</xsl:stylesheet>
