#pragma once

#include "components/ItemList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

class Prompts;

// One search engine. Address is a query template ("|" marks where the keywords go); an
// empty Address marks an empty row.
struct EngineRecord
{
    qint32 Selected = 0;
    QString Name;
    QString Address;
    qint32 UseExplorer = 0;

    bool operator==(const EngineRecord &) const = default;
};

// The search engines of "HWEngines.lst" in the install folder: a fixed table of 51 rows and
// the list the engine dialog shows. Position i of lstEngines and row i of the table describe
// the same engine.
//
// File: one line per engine, ended by CR LF: Name, Address, UseExplorer and Selected, each
// followed by byte 0xFF (which never occurs in UTF-8, so no escaping is needed). Texts are
// UTF-8; a line that is not valid UTF-8 comes from an old single-byte file and is read as
// Latin-1. Empty lines are skipped and take no row; a last line without CR LF still counts.
class EngineList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineList)

public:
    static constexpr int kRows = 51;
    static constexpr char kSeparator = '\xff';
    // Pictures of lstEngines: the two halves of the check-box pair.
    static constexpr int kUncheckedPicture = 0;
    static constexpr int kCheckedPicture = 1;

    static QString fileName() { return QStringLiteral("HWEngines.lst"); }
    static QString defaultFile() { return QStringLiteral(":/data/HWEngines.lst"); }
    static QString missingFileMessage();
    // The maker's own search servers: never deleted, their address is no template.
    static bool isMakerEngine(const QString &name);

    // One line without its CR LF. Missing fields read empty or 0, a number field that is
    // not a number reads 0, and Selected is the first character of its field only.
    static EngineRecord parseLine(QByteArrayView line);
    // The line for a record, CR LF included.
    static QByteArray formatLine(const EngineRecord &record);

    // Copies the built-in default file into installFolder unless a file is already there
    // (it holds the user's edits). Returns whether a usable file is there afterwards.
    static bool installDefault(const QString &installFolder);

    explicit EngineList(QString filePath, QObject *parent = nullptr);
    ~EngineList() override;

    QString filePath() const { return m_filePath; }
    ItemList &lstEngines() { return m_list; }
    const ItemList &lstEngines() const { return m_list; }
    const std::array<EngineRecord, kRows> &EngineTable() const { return m_table; }
    // Replaces table row i (0..50; other indexes are ignored). lstEngines is not touched.
    void setRecord(int i, const EngineRecord &record);
    // "             Search Engines (N)" once a file was read; empty before.
    QString frameCaption() const { return m_caption; }

    // Fills list and table from the file, unless the list already has entries. An
    // unreadable file counts as empty. When no engine results, prompts shows the
    // critical missing-file message.
    void LoadEngines(Prompts &prompts);
    // Writes every row with an Address, atomically. False when the file could not be
    // written; the old file is then left as it was.
    bool SaveEngines() const;
    // Copies list position i into table row i; UseExplorer comes from the check box.
    void StoreEngine(int i, bool useExplorerChecked);

    enum class Change { Saved, Refused, NotSaved };
    // Removes the engine at that list position and closes the gap in the table, then saves.
    // Refused (nothing changes) for a maker engine or a position outside the list.
    // NotSaved: the change is made in memory but the file could not be written.
    Change deleteEngine(int position);
    // Unselects every engine and saves; false when the file could not be written.
    bool clearSelection();

    // UseExplorer of the first engine (in list order) whose Address contains the page
    // address's beginning: everything up to the first "/" from its 8th character on, or
    // from after "://" when the scheme is longer ("http://host/", "https://host/"). With no
    // such "/" that beginning is empty and the first engine with an Address answers.
    // 0 when no engine matches. Letter case counts.
    int useExplorerFor(const QString &pageAddress) const;
    // Positions of lstEngines whose item number is 1, in list order.
    QList<int> selectedPositions() const;

private:
    void append(const EngineRecord &record);

    QString m_filePath;
    ItemList m_list;
    std::array<EngineRecord, kRows> m_table;
    QString m_caption;
};
