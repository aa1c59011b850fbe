#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The additional details of an insurance contract: free values under labels that the
// insurance kind defines, stored in the contract as one XML document
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <DATA>
//     <FIELDS>
//       <FIELD ID="label">value</FIELD>
//       ...
//
// (lines ended by CR LF). One function writes a FIELD element; the stored document and the
// search pattern of a query over the details are both built with it, so the two cannot drift.
namespace InsuranceDetails {

using LabelValue = QPair<QString, QString>;

// The labels of a kind's label text: separated by ";", a ";" inside double quotes does not
// separate, the quote characters are dropped, empty labels are skipped.
QStringList SplitLabels(const QString &labelText);

// The document of the rows in their order; empty text for no rows.
QString BuildXml(const QList<LabelValue> &rows);

// The text of one FIELD element as the document holds it (escaped as the writer escapes).
QString FieldElementText(const QString &label, const QString &value);

// The LIKE pattern that finds a contract whose document holds the FIELD of the label with the
// value: "%" FIELD-text "%", where a leading or trailing "*" of the value becomes "%" first.
QString SearchPattern(const QString &label, const QString &value);

// Reads the value of every label from the document: the text of the first FIELD (depth first,
// document order) whose ID is the label; CDATA content counts as text; an element holding
// anything else than text reads as empty. An empty document gives empty values. Returns false
// (all values empty) when the document is malformed; error then holds the parser's message.
bool ReadValues(const QString &xml, const QStringList &labels, QStringList &values,
                QString *error = nullptr);

// Holder and beneficiary view of a contract row: rowNumber is the current row number (1-based,
// 0 when none), openedFor the person the table was opened for.
bool IsHolderView(bool empty, int rowNumber, int holderId, int openedFor);
bool HasOtherBeneficiary(bool empty, int rowNumber, int holderId, int beneficiaryId);

} // namespace InsuranceDetails
