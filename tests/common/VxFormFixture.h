#pragma once

// Shared by the form framework's tests:
//  - VxFormFixture::schema(): persons (TstPerson), their accounts (TstKonto) and countries
//    (TstLand) for a fresh test database (VxTestAppDatabase);
//  - VxDbActionResponder: answers WM_DBACTION and WM_DBDESCRIPTION for a data set the way the
//    table object's data actions decide (state, allowed-action bits, current row), so that
//    buttons and menus can be driven before the table object answers them itself;
//  - VxMessageBoxAnswer: answers the next message box with a button and keeps what it showed.

#include "CClientDataSet.h"
#include "sql/CDbSchema.h"
#include "support/WindowMessages.h"
#include "table/CDbTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

namespace VxFormFixture {

inline CDbSchema schema()
{
    CDbSchema schema(QStringLiteral("FormTests"), 1);
    schema.AddTable(QStringLiteral("TstLand"))
        .Column({QStringLiteral("LaId"), CDbType::Integer(), true})
        .Column({QStringLiteral("LaName"), CDbType::Text(40), true})
        .PrimaryKey({QStringLiteral("LaId")});
    schema.AddTable(QStringLiteral("TstPerson"))
        .Column({QStringLiteral("PsId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PsName"), CDbType::Text(40), true})
        .Column({QStringLiteral("PsOrt"), CDbType::Text(40)})
        .Column({QStringLiteral("PsGeburt"), CDbType::Date()})
        .Column({QStringLiteral("PsLandId"), CDbType::Integer()})
        .Column({QStringLiteral("PsNotiz"), CDbType::Memo()})
        .PrimaryKey({QStringLiteral("PsId")});
    schema.AddTable(QStringLiteral("TstKonto"))
        .Column({QStringLiteral("KtId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KtPsId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KtNr"), CDbType::Text(20), true})
        .Column({QStringLiteral("KtBetrag"), CDbType::Decimal(18, 2)})
        .PrimaryKey({QStringLiteral("KtId")});
    return schema;
}

// Three persons (Meier, Schulz, Bauer), two countries and an account for each person.
inline bool seed(const QSqlDatabase &db)
{
    const QStringList statements{
        QStringLiteral("INSERT INTO TstLand (LaId, LaName) VALUES (1, 'Deutschland')"),
        QStringLiteral("INSERT INTO TstLand (LaId, LaName) VALUES (2, 'Österreich')"),
        QStringLiteral("INSERT INTO TstPerson (PsId, PsName, PsOrt, PsLandId) "
                       "VALUES (1, 'Meier', 'Köln', 1)"),
        QStringLiteral("INSERT INTO TstPerson (PsId, PsName, PsOrt, PsLandId) "
                       "VALUES (2, 'Schulz', 'Wien', 2)"),
        QStringLiteral("INSERT INTO TstPerson (PsId, PsName, PsOrt) VALUES (3, 'Bauer', 'Ulm')"),
        QStringLiteral("INSERT INTO TstKonto (KtId, KtPsId, KtNr, KtBetrag) "
                       "VALUES (1, 1, 'K-100', 10.5)"),
        QStringLiteral("INSERT INTO TstKonto (KtId, KtPsId, KtNr, KtBetrag) "
                       "VALUES (2, 2, 'K-200', 20)"),
        QStringLiteral("INSERT INTO TstKonto (KtId, KtPsId, KtNr, KtBetrag) "
                       "VALUES (3, 3, 'K-300', 30)"),
    };
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning().noquote() << sql << "->" << q.lastError().text();
            return false;
        }
    }
    return true;
}

// A table object over all rows of a table, opened.
inline CDbTable *openTable(const QString &name, QObject *parent)
{
    auto table = CDbTable::CreateForTable(name);
    table->SelectAllColumns(true);
    table->Reopen();
    table->setParent(parent);
    return table.release();
}

} // namespace VxFormFixture

class VxDbActionResponder : public QObject
{
public:
    explicit VxDbActionResponder(CClientDataSet *dataSet, const QString &description = QString())
        : QObject(dataSet), m_description(description)
    {
        dataSet->installEventFilter(this);
    }

    QList<int> executed; // action codes carried out, in order
    int descriptionRequests = 0;

    static bool Allowed(CClientDataSet &ds, int code)
    {
        auto *table = qobject_cast<CDbTable *>(&ds);
        const quint8 bits = table ? table->AllowedActions() : quint8(DbTableAction::All);
        const bool query = table && table->QueryMode();
        const bool browse = ds.State() == CDataSetState::Browse;
        const bool editing = ds.IsEditing();
        const bool modifiable = ds.CanModify();
        const bool currentRow = ds.RecNo() > 0 && ds.RecNo() <= ds.RecordCount();
        switch (code) {
        case 1:
            return (bits & DbTableAction::Navigate) && browse && !ds.Bof() && !query;
        case 2:
            return (bits & DbTableAction::Navigate) && browse && !ds.Eof() && !query;
        case 3:
            return modifiable && (bits & DbTableAction::Insert) && browse && !query;
        case 4:
            return modifiable && (bits & DbTableAction::Delete) && browse && currentRow && !query;
        case 5:
            return modifiable && (bits & DbTableAction::Edit) && browse && currentRow && !query;
        case 6:
            return editing && !query;
        case 7:
            return editing;
        default:
            return false;
        }
    }

    static void Execute(CClientDataSet &ds, int code)
    {
        const bool browse = ds.State() == CDataSetState::Browse;
        const bool currentRow = ds.RecNo() > 0 && ds.RecNo() <= ds.RecordCount();
        switch (code) {
        case 1:
            if (browse)
                ds.Prior();
            break;
        case 2:
            if (browse)
                ds.Next();
            break;
        case 3:
            if (browse)
                ds.Insert();
            break;
        case 4:
            if (browse && currentRow)
                ds.Delete();
            break;
        case 5:
            if (browse && currentRow)
                ds.Edit();
            break;
        case 6:
            if (ds.IsEditing())
                ds.Post();
            break;
        case 7:
            if (ds.IsEditing())
                ds.Cancel();
            break;
        default:
            break;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *ds = qobject_cast<CClientDataSet *>(watched);
        if (!ds)
            return false;
        if (event->type() == WindowMessageType(WM_DBACTION)) {
            auto *action = static_cast<CDbActionEvent *>(event);
            if (action->Mode() == DbActionMode::Ask) {
                action->SetAnswer(Allowed(*ds, action->Code()));
            } else if (action->Mode() == DbActionMode::Execute) {
                executed << action->Code();
                Execute(*ds, action->Code());
            }
            return true;
        }
        if (event->type() == WindowMessageType(WM_DBDESCRIPTION)) {
            ++descriptionRequests;
            if (!m_description.isEmpty())
                static_cast<CDbDescriptionEvent *>(event)->SetResult(m_description);
            return true;
        }
        return false;
    }

private:
    QString m_description;
};

// Answers the message boxes that appear while the object lives (the code under test waits in
// their exec()), in order, each with the next of the given buttons, or closes a box that lacks
// it. Boxes beyond the list are closed too, so a fault shows as a failed check, not a hang.
class VxMessageBoxAnswer
{
public:
    explicit VxMessageBoxAnswer(QMessageBox::StandardButton button)
        : VxMessageBoxAnswer(QList<QMessageBox::StandardButton>{button})
    {
    }
    explicit VxMessageBoxAnswer(const QList<QMessageBox::StandardButton> &buttons)
        : m_answers(buttons), m_timer(new QTimer)
    {
        m_timer->setInterval(5);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            m_texts << box->text();
            m_icons << box->icon();
            if (m_texts.size() == 1) {
                m_icon = box->icon();
                for (QAbstractButton *b : box->buttons())
                    m_buttons << b->text();
            }
            const qsizetype index = m_texts.size() - 1;
            QAbstractButton *b =
                index < m_answers.size() ? box->button(m_answers.at(index)) : nullptr;
            if (b)
                b->click();
            else
                box->reject();
        });
        m_timer->start();
    }

    bool shown() const { return !m_texts.isEmpty(); }
    int count() const { return int(m_texts.size()); }
    // The text of the first box; all texts in order.
    QString text() const { return m_texts.value(0); }
    const QStringList &texts() const { return m_texts; }
    // The button texts and the icon of the first box.
    const QStringList &buttons() const { return m_buttons; }
    QMessageBox::Icon icon() const { return m_icon; }
    // The icons of all boxes in order.
    const QList<QMessageBox::Icon> &icons() const { return m_icons; }

private:
    QList<QMessageBox::StandardButton> m_answers;
    std::unique_ptr<QTimer> m_timer;
    QPointer<QMessageBox> m_last;
    QStringList m_texts;
    QStringList m_buttons;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QList<QMessageBox::Icon> m_icons;
};
