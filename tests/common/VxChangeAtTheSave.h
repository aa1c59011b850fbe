#pragma once

// Another adviser's change committed at the moment of a save, from a second connection: after
// the save of a unit has read the stored rows and before it commits. The table's "BeforePost"
// listeners run after that read (CDbTable::DoBeforePost), so the change is made from there, once.
//
//   VxChangeAtTheSave change(*form->PersonTable(), other, {"UPDATE VxPerson SET ..."});
//   key(Qt::Key_S, Qt::ControlModifier);
//   QVERIFY(change.done());

#include "VxSqlTestHelpers.h"
#include "table/CDbTable.h"
#include "table/CDbTableLstEvtMaps.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

class VxChangeAtTheSave
{
public:
    VxChangeAtTheSave(CDbTable &table, QSqlDatabase other, const QStringList &statements)
        : m_table(&table), m_other(std::move(other)), m_statements(statements)
    {
        table.Listeners().AddListener(
            QStringLiteral("BeforePost"),
            CDataSetEventHandler(this, CDataSetNotifyCode([this](CClientDataSet &) {
                                     if (!m_done)
                                         m_done = VxExecAll(m_other, m_statements);
                                 })),
            DataSetEventKind::Notify);
    }
    ~VxChangeAtTheSave()
    {
        if (m_table)
            m_table->Listeners().RemoveListener(this);
    }
    VxChangeAtTheSave(const VxChangeAtTheSave &) = delete;
    VxChangeAtTheSave &operator=(const VxChangeAtTheSave &) = delete;

    // Whether the change was committed.
    bool done() const { return m_done; }

private:
    QPointer<CDbTable> m_table;
    QSqlDatabase m_other;
    QStringList m_statements;
    bool m_done = false;
};
