/*
 * Presents rows to the program's grids and windows from one of three sources: a table read by
 * rowid, any SQL statement, or rows handed in by setRows. A table dataset holds its ordered row
 * ids (all of them, or the first kEagerIds plus a count and blocks fetched on demand) and reads
 * rows in aligned blocks into a cache keyed by rowid. A statement dataset holds its first rows and
 * counts or reads the rest only when a position past them is asked for. Over that sit a current
 * record with bof/eof flags, sorting and searching, and a Browse/Edit/Insert state whose row
 * buffer and set of modified columns post writes back to the table. setSql, setTable or setRows
 * picks the source and open() reads it; moving, sorting, locating and appending first post a
 * pending edit, while refresh and remove cancel it.
 */
#include "db/Dataset.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// rowAt empties the whole row cache once it holds this many rows, rather than dropping single
// entries.
constexpr int kCacheLimit = 20000;
// Rows of a table dataset are read in aligned blocks: a grid asks for neighbouring rows.
constexpr int kFetchBlock = 64;
// A statement's rows read at open: more than a screen shows. With more rows than that, the count
// is asked for and the rest wait until a row past these is.
constexpr int kFirstRows = 100;
// A table's row ids read at open. Past them (when the engine gives the order from an index and
// need not sort every row first) only the count is read, and ids by blocks as rows are reached,
// from the nearer end of the order.
constexpr int kEagerIds = 20000;
// Ids past the eager ones are kept in blocks of this many positions, numbered from position 1 of
// the order: record 20600 falls in block (20600 - 1) / 512 = 40, at index 119.
constexpr int kIdBlock = 512;

// The same order backwards, term by term (a term's direction word flipped or added).
QString reversedOrder(const QString& order)
{
    // Splits only at commas outside parentheses, so "name, coalesce(a,b) DESC" gives two terms and
    // reverses to "name DESC, coalesce(a,b)".
    QStringList terms;
    QString cur;
    int depth = 0;
    for (QChar c : order) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            terms << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    terms << cur.trimmed();
    for (QString& t : terms) {
        // " DESC" (five characters) is removed to make the term ascending; " ASC" is swapped for "
        // DESC"; a term with no direction word is ascending and gets " DESC".
        if (t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
            t.chop(5);
        else if (t.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
            t = t.chopped(4) + QStringLiteral(" DESC");
        else
            t += QStringLiteral(" DESC");
    }
    return terms.join(QStringLiteral(", "));
}

// Double quotes around a table or column name as the statements here write it.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Maps a declared column type to the kind a field shows as; an empty type (an expression column)
// is Other.
FieldKind kindOf(const QString& declType)
{
    const QString t = declType.toUpper();
    if (t.isEmpty())
        return FieldKind::Other;
    // DATETEXT and LONGTEXT are tested before the general CHAR/TEXT test, since both contain
    // "TEXT"; a text type is decided before INT is looked for.
    if (t.startsWith(QLatin1String("DATETEXT")))
        return FieldKind::Date;
    if (t.startsWith(QLatin1String("LONGTEXT")))
        return FieldKind::Memo;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")))
        return FieldKind::Text;
    if (t.startsWith(QLatin1String("YESNO")) || t.startsWith(QLatin1String("BOOL")))
        return FieldKind::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldKind::Integer;
    // "NUMERIC(10,2)" starts with NUM and "DOUBLE" contains DOUB, so both are Number.
    if (t.startsWith(QLatin1String("NUM")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("DOUB")))
        return FieldKind::Number;
    return FieldKind::Other;
}

// The stored form of a value written through a dataset.
QVariant storedForm(const QVariant& v)
{
    // An invalid or null value is written as an empty QVariant, that is, as NULL.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    // Dates go to their stored text form, booleans to 0 or 1, and the small integer types widen to
    // qlonglong; other values pass unchanged.
    case QMetaType::QDate:
        return toDbText(v.toDate());
    case QMetaType::QDateTime:
        return toDbText(v.toDateTime());
    case QMetaType::Bool:
        return qlonglong(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return v.toLongLong();
    default:
        return v;
    }
}

// Equality as locate and setValue need it: a null equals only a null; if either side is text, both
// compare as text without regard to case, so "abc" equals "ABC" but "1.0" does not equal 1;
// otherwise numbers compare by value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a == b;
}

} // namespace

Dataset::Dataset(Database& db, QObject* parent) : QObject(parent), m_db(db) {}

// Each of setSql, setRows and setTable closes an open dataset and clears the other sources'
// members, so the next open() reads only the one just set.
void Dataset::setSql(const QString& sql)
{
    if (isOpen())
        close();
    m_sql = sql;
    m_table.clear();
    m_sortField.clear();
    m_givenRows.clear();
}

void Dataset::setRows(const QStringList& fields, const QVector<FieldKind>& kinds, std::vector<QVector<QVariant>> rows)
{
    if (isOpen())
        close();
    m_sql.clear();
    m_table.clear();
    m_sortField.clear();
    m_givenFields = fields;
    m_givenKinds = kinds;
    m_givenRows = std::move(rows);
}

void Dataset::setTable(const QString& table, const QString& where, const QString& orderBy)
{
    if (isOpen())
        close();
    // setTable clears the joined columns, so setJoinedColumns must come after it.
    m_table = table;
    m_joinColumns.clear();
    m_joins.clear();
    m_givenRows.clear();
    m_where = where;
    m_orderBy = orderBy;
    m_sortField.clear();
    // Example: setTable("items", "qty > 0", "") keeps SELECT * FROM "items" WHERE qty > 0 ORDER BY
    // rowid.
    QString s = QStringLiteral("SELECT * FROM ") + quoted(table);
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    s += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy);
    m_sql = s;
}

// Clearing m_columnsOf makes the next read of columns rebuild the field list with the joined
// columns in it.
void Dataset::setJoinedColumns(const QString& columns, const QString& joins)
{
    if (isOpen())
        close();
    m_joinColumns = columns;
    m_joins = joins;
    m_columnsOf.clear();
}

// The table's own columns come first and the joined ones after them, so a row's stored columns sit
// at its front.
QString Dataset::tableSelect() const
{
    QString s = QStringLiteral("SELECT ") + quoted(m_table) + QStringLiteral(".*");
    if (!m_joinColumns.isEmpty())
        s += QStringLiteral(", ") + m_joinColumns;
    s += QStringLiteral(" FROM ") + quoted(m_table);
    if (!m_joins.isEmpty())
        s += QLatin1Char(' ') + m_joins;
    return s;
}

// Calculated fields are appended after the statement's columns; a name already added (any case) is
// ignored.
void Dataset::addCalcField(const QString& name)
{
    if (!m_calcFields.contains(name, Qt::CaseInsensitive)) {
        m_calcFields << name;
        m_columnsOf.clear();
    }
}

void Dataset::readColumns(Statement& st, const QString& sql)
{
    // A dataset reopened on the same statement (the desk opens a customer with the same texts
    // again and again) keeps the names and kinds it read the first time.
    if (sql == m_columnsOf && st.columnCount() == m_baseFieldCount)
        return;
    // Remembered so that a reopen on the same text with the same column count skips reading names
    // and kinds again.
    m_columnsOf = sql;
    QStringList names;
    QVector<FieldKind> kinds;
    for (int i = 0; i < st.columnCount(); ++i) {
        names << st.columnName(i);
        kinds << kindOf(st.columnDeclType(i));
    }
    setColumns(names, kinds);
}

void Dataset::setColumns(const QStringList& names, const QVector<FieldKind>& kinds)
{
    // When a name occurs twice among the statement's columns, the first position keeps the lookup
    // for it.
    m_fields.clear();
    m_kinds.clear();
    m_index.clear();
    for (int i = 0; i < names.size(); ++i) {
        m_fields << names[i];
        m_kinds << kinds.value(i, FieldKind::Other);
        if (!m_index.contains(names[i].toLower()))
            m_index.insert(names[i].toLower(), i);
    }
    // m_baseFieldCount counts the columns a row holds (calculated fields excluded); load lowers
    // m_storedFieldCount when joined columns are present.
    m_baseFieldCount = int(m_fields.size());
    m_storedFieldCount = m_baseFieldCount;
    for (const QString& c : std::as_const(m_calcFields)) {
        m_index.insert(c.toLower(), int(m_fields.size()));
        m_fields << c;
        m_kinds << FieldKind::Other;
    }
}

void Dataset::load()
{
    m_rows.clear();
    m_rowIds.clear();
    m_idBlocks.clear();
    m_fieldValues.clear();
    m_cache.clear();
    // Every load starts as if all rows and ids were held; the branches below lower these flags
    // when they stop early.
    m_allRows = m_allIds = true;
    m_count = 0;
    if (isTableMode()) {
        {
            // "WHERE 0" returns no rows but still gives the column names and declared types.
            const QString sql = tableSelect() + QStringLiteral(" WHERE 0");
            Statement cols(m_db, sql);
            readColumns(cols, sql);
            if (!m_joinColumns.isEmpty()) {
                // The table alone, without joins, tells how many leading columns belong to the
                // table itself.
                const QString own = QStringLiteral("SELECT * FROM ") + quoted(m_table) + QStringLiteral(" WHERE 0");
                Statement stored(m_db, own);
                m_storedFieldCount = stored.columnCount();
            }
        }
        const QString sql = idSql(false);
        Statement st(m_db, sql);
        st.bind(m_params);
        while (st.step()) {
            // A large table in an order the engine reads from an index: the rest waits.
            if (int(m_rowIds.size()) == kEagerIds && !orderSortsEveryRow(sql)) {
                m_allIds = false;
                break;
            }
            m_rowIds.push_back(st.value(0).toLongLong());
        }
        // With ids left unread, the count comes from COUNT(*) on the same filter; the remaining
        // ids are read by idAt in blocks.
        if (!m_allIds) {
            QString count = QStringLiteral("SELECT COUNT(*) FROM ") + quoted(m_table);
            if (!m_where.isEmpty())
                count += QStringLiteral(" WHERE ") + m_where;
            Statement c(m_db, count);
            c.bind(m_params);
            m_count = c.step() ? int(c.integer(0)) : 0;
            // Example: 20000 ids held and the table now has 19990 rows matching, so every id is
            // read and m_allIds becomes true again.
            if (m_count <= int(m_rowIds.size())) // changed meanwhile: read them all
                loadAllIds();
        }
    } else if (m_sql.isEmpty()) {
        // Given rows are copied, so sorting leaves m_givenRows in its own order for a later
        // reload.
        setColumns(m_givenFields, m_givenKinds);
        m_columnsOf.clear();
        m_rows = m_givenRows;
        sortRows();
    } else {
        Statement st(m_db, m_sql);
        st.bind(m_params);
        readColumns(st, m_sql);
        const int n = m_baseFieldCount;
        // Rows sorted here need every row; otherwise the first ones and the count do.
        const bool all = !m_sortField.isEmpty();
        while (st.step()) {
            // The 101st row has already been stepped when the loop stops here; it is not stored,
            // but it is counted below.
            if (!all && int(m_rows.size()) == kFirstRows) {
                m_allRows = false;
                break;
            }
            Row r(n);
            for (int i = 0; i < n; ++i)
                r[i] = st.value(i);
            m_rows.push_back(std::move(r));
        }
        if (!m_allRows) {
            if (orderSortsEveryRow(m_sql)) {
                // The engine went through every row before giving the first: the rest are only
                // counted, which costs less than asking again.
                m_count = int(m_rows.size()) + 1;
                while (st.step())
                    ++m_count;
            } else {
                // The count waits until asked for: a grouping reads its column and counts with it.
                m_count = -1;
            }
        }
        sortRows();
    }
}

// Wraps the statement as a subquery so a head such as SELECT COUNT(*) applies to its rows.
QString Dataset::subquery(const QString& head) const
{
    // On lines of their own: a statement may end in a comment.
    return head + QStringLiteral(" FROM (\n") + m_sql + QStringLiteral("\n) AS rows_of");
}

// Reruns the whole statement and replaces the held rows; columns past what the statement gives
// stay null.
void Dataset::loadAllRows() const
{
    if (m_allRows)
        return;
    std::vector<Row> rows;
    rows.reserve(size_t(m_count));
    Statement st(m_db, m_sql);
    st.bind(m_params);
    const int n = m_baseFieldCount;
    while (st.step()) {
        Row r(n);
        for (int i = 0; i < n && i < st.columnCount(); ++i)
            r[i] = st.value(i);
        rows.push_back(std::move(r));
    }
    // Only a known count (not -1) can show that the rows changed since it was taken.
    const bool changed = m_count >= 0 && int(rows.size()) != m_count;
    m_rows = std::move(rows);
    m_allRows = true;
    m_count = 0;
    // Another program changed the rows since the count: the views hear of it once this read is over.
    if (changed)
        QMetaObject::invokeMethod(const_cast<Dataset*>(this), &Dataset::rowsReset, Qt::QueuedConnection);
}

// The ids of a table dataset in its order; reversed gives the same order read from the other end.
QString Dataset::idSql(bool reversed) const
{
    QString order = orderClause();
    // A whole order, so that it reads backwards as the exact mirror of forwards.
    if (!order.endsWith(QLatin1String("rowid"), Qt::CaseInsensitive))
        order += QStringLiteral(", rowid");
    QString s = QStringLiteral("SELECT rowid FROM ") + quoted(m_table);
    if (!m_where.isEmpty())
        s += QStringLiteral(" WHERE ") + m_where;
    return s + QStringLiteral(" ORDER BY ") + (reversed ? reversedOrder(order) : order);
}

// Whether the engine goes through every row of the statement before it gives the first: a sort
// of all of them, a grouping or a distinct read on a temporary tree (not the sort of a part of
// the order within rows an index gives in order).
bool Dataset::orderSortsEveryRow(const QString& sql) const
{
    // So on a server every id is read at load, and a statement's rows past the first are counted
    // by stepping.
    if (m_db.server()) // a server hands every row of a statement at once
        return true;
    Statement plan(m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (plan.step()) {
        // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the text describing each step.
        const QString step = plan.value(3).toString();
        if (step.contains(QLatin1String("TEMP B-TREE FOR ORDER BY")) ||
            step.contains(QLatin1String("TEMP B-TREE FOR GROUP BY")) ||
            step.contains(QLatin1String("TEMP B-TREE FOR DISTINCT")))
            return true;
    }
    return false;
}

// Reads every id in order, replacing the eager ids and any blocks, after which only m_rowIds is
// used.
void Dataset::loadAllIds() const
{
    if (m_allIds)
        return;
    std::vector<qint64> ids;
    ids.reserve(size_t(m_count));
    Statement st(m_db, idSql(false));
    st.bind(m_params);
    while (st.step())
        ids.push_back(st.value(0).toLongLong());
    m_rowIds = std::move(ids);
    m_idBlocks.clear();
    m_allIds = true;
    m_count = 0;
}

void Dataset::fetchIdBlock(int block) const
{
    // Positions block * kIdBlock on (0-based), read from the nearer end of the order.
    const int from = block * kIdBlock;
    // The last block may be shorter than kIdBlock; a block wholly past the count is stored empty
    // so it is not asked for again.
    const int n = std::min(kIdBlock, m_count - from);
    std::vector<qint64> ids(size_t(std::max(n, 0)), 0);
    if (n <= 0) {
        m_idBlocks[block] = std::move(ids);
        return;
    }
    // Reading from the end skips fewer rows: with 100000 rows, block 190 starts at 97280 and has
    // 2208 positions after it, so it is read backwards with OFFSET 2208 and filled from the back
    // of the vector.
    const bool backwards = from > m_count - (from + n);
    Statement st(m_db, idSql(backwards) + QStringLiteral(" LIMIT :ids__n OFFSET :ids__from"));
    Params p = m_params;
    p.insert(QStringLiteral("ids__n"), n);
    p.insert(QStringLiteral("ids__from"), backwards ? m_count - (from + n) : from);
    st.bind(p);
    // Fewer rows than asked for (rows deleted meanwhile) leave zeros, which read as no row.
    for (int i = 0; i < n && st.step(); ++i)
        ids[size_t(backwards ? n - 1 - i : i)] = st.value(0).toLongLong();
    m_idBlocks[block] = std::move(ids);
}

// The rowid at a 1-based position, or 0 for a position outside the rows.
qint64 Dataset::idAt(int recNo) const
{
    if (recNo < 1)
        return 0;
    if (recNo <= int(m_rowIds.size()))
        return m_rowIds[size_t(recNo - 1)];
    if (m_allIds || recNo > m_count)
        return 0;
    // Blocks count from position 1 like m_rowIds, so the first blocks overlap the eager ids and
    // are never fetched.
    const int block = (recNo - 1) / kIdBlock;
    auto it = m_idBlocks.find(block);
    if (it == m_idBlocks.end()) {
        fetchIdBlock(block);
        it = m_idBlocks.find(block);
    }
    const size_t at = size_t((recNo - 1) % kIdBlock);
    return at < it->second.size() ? it->second[at] : 0;
}

// The whole column in the current order, used for a grid's grouping and filtering lists.
std::vector<QVariant> Dataset::fieldValues(int field) const
{
    std::vector<QVariant> out;
    if (field < 0 || field >= fieldCount() || m_state == State::Inactive)
        return out;
    // A long statement's rows not yet counted are counted by this read.
    const bool counting = !isTableMode() && !m_allRows && m_count < 0;
    const int n = counting ? std::numeric_limits<int>::max() : recordCount();
    if (n == 0)
        return out;
    const bool held = isTableMode() ? false : m_allRows;
    // One column alone is read by its name; a name the statement gives twice is read in full.
    const bool byName = std::count_if(m_fields.cbegin(), m_fields.cend(), [&](const QString& f) {
                            return f.compare(m_fields[field], Qt::CaseInsensitive) == 0;
                        }) == 1;
    // Held rows, calculated and joined fields, and a row being edited (whose buffer must show) all
    // go through valueAt.
    if (held || isCalcField(field) || isJoinedField(field) || isEditing() || (!isTableMode() && !byName)) {
        const int count = recordCount();
        for (int r = 1; r <= count; ++r)
            out.push_back(valueAt(r, field));
        return out;
    }
    // The grid asks twice as it groups a list it opens: the column is read once.
    if (const auto kept = m_fieldValues.find(field); kept != m_fieldValues.end() && int(kept->second.size()) == n)
        return kept->second;
    QString sql;
    if (isTableMode()) {
        sql = QStringLiteral("SELECT ") + quoted(m_fields[field]) + QStringLiteral(" FROM ") + quoted(m_table);
        if (!m_where.isEmpty())
            sql += QStringLiteral(" WHERE ") + m_where;
        // Same order and tie-breaker as idSql, so the n-th value belongs to the row idAt gives for
        // position n.
        QString order = orderClause();
        if (!order.endsWith(QLatin1String("rowid"), Qt::CaseInsensitive))
            order += QStringLiteral(", rowid");
        sql += QStringLiteral(" ORDER BY ") + order;
    } else {
        sql = subquery(QStringLiteral("SELECT ") + quoted(m_fields[field]));
    }
    Statement st(m_db, sql);
    st.bind(m_params);
    while (int(out.size()) < n && st.step())
        out.push_back(st.value(0));
    if (counting) {
        m_count = int(out.size());
        // Example: 100 rows held and only 95 read now: the rows changed, so they are all read
        // again into memory.
        if (m_count <= int(m_rows.size())) // changed meanwhile
            loadAllRows();
    } else {
        // Rows beyond the count are never read, because the loop stops at n.
        out.resize(size_t(n)); // rows gone meanwhile read as empty
    }
    m_fieldValues[field] = out;
    return out;
}

// Example: sortBy("price", Qt::DescendingOrder) gives "price" DESC, rowid; with no sort field the
// table's own order, or rowid.
QString Dataset::orderClause() const
{
    if (!m_sortField.isEmpty())
        return quoted(m_sortField) + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString())
               + QStringLiteral(", rowid");
    return m_orderBy.isEmpty() ? QStringLiteral("rowid") : m_orderBy;
}

namespace {

// Nulls first, numbers by value, texts without regard to case.
int compareValues(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const bool textA = a.typeId() == QMetaType::QString, textB = b.typeId() == QMetaType::QString;
    if (!textA && !textB) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (textA != textB) // numbers before texts, as the engine orders them
        return textA ? 1 : -1;
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace

// Sorts only held statement or given rows; a table dataset sorts through its ORDER BY instead.
void Dataset::sortRows()
{
    if (m_sortField.isEmpty() || isTableMode() || m_rows.empty())
        return;
    const int f = fieldIndex(m_sortField);
    if (f < 0)
        return;
    // Keys first: a calculated field is computed by row number, which the sort changes.
    std::vector<std::pair<QVariant, size_t>> keys;
    keys.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QVariant k;
        if (isCalcField(f))
            k = onCalcField ? onCalcField(*this, int(i) + 1, m_fields[f]) : QVariant();
        else
            k = m_rows[i].value(f);
        keys.emplace_back(std::move(k), i);
    }
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    // stable_sort keeps the statement's order among equal keys; descending puts nulls last.
    std::stable_sort(keys.begin(), keys.end(), [desc](const auto& x, const auto& y) {
        const int c = compareValues(x.first, y.first);
        return desc ? c > 0 : c < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(m_rows[k.second]));
    m_rows = std::move(sorted);
}

// Returns false for an unknown field, and for a calculated or joined field of a table, which its
// ORDER BY cannot use; an empty field returns to the source's own order.
bool Dataset::sortBy(const QString& field, Qt::SortOrder order)
{
    if (field.isEmpty()) {
        if (m_sortField.isEmpty())
            return true;
        m_sortField.clear();
    } else {
        const int f = fieldIndex(field);
        if (f < 0 || (isTableMode() && (isCalcField(f) || isJoinedField(f))))
            return false;
        m_sortField = m_fields[f];
        m_sortOrder = order;
    }
    // A closed dataset only keeps the sort field for the next open, which applies it.
    if (!isOpen())
        return true;
    checkBrowseMode();
    if (isTableMode()) {
        refresh(); // stays on the same row id
        return true;
    }
    // Statement rows carry no id: remember the current row by its position before the sort.
    loadAllRows();
    m_fieldValues.clear();
    if (m_current >= 1)
        m_rows[size_t(m_current - 1)].append(QVariant(true));
    if (m_sortField.isEmpty()) {
        // load() reads the rows afresh, so no row carries the mark and the position stays at the
        // same number, clamped to the count.
        load(); // back to the statement's own order
    } else {
        sortRows();
    }
    int pos = std::min(m_current, recordCount());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].size() > m_baseFieldCount) {
            m_rows[i].resize(m_baseFieldCount);
            pos = int(i) + 1;
        }
    }
    m_current = pos;
    m_bof = m_current <= 1;
    m_eof = recordCount() == 0;
    emit rowsReset();
    emit currentChanged();
    fire(afterScroll);
    return true;
}

// Searches from fromRecNo to the end and then wraps around: with 10 records and fromRecNo 8 the
// order is 8, 9, 10, 1 to 7. Returns 0 when nothing matches.
int Dataset::findPrefix(const QString& field, const QString& prefix, int fromRecNo) const
{
    const int f = fieldIndex(field);
    const int count = recordCount();
    if (f < 0 || count == 0)
        return 0;
    fromRecNo = std::clamp(fromRecNo, 1, count);
    if (isTableMode() && !isCalcField(f) && !isJoinedField(f)) {
        // Backslash, % and _ are escaped so the prefix matches only as literal text: "50%" becomes
        // the pattern "50\%%".
        QString escaped = prefix;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        QString s = QStringLiteral("SELECT rowid FROM ") + quoted(m_table) + QStringLiteral(" WHERE ");
        if (!m_where.isEmpty())
            s += QLatin1Char('(') + m_where + QStringLiteral(") AND ");
        s += quoted(m_fields[f]) + QStringLiteral(" LIKE :prefix__value ESCAPE '\\'");
        Params p = m_params;
        p.insert(QStringLiteral("prefix__value"), escaped + QLatin1Char('%'));
        QSet<qint64> hits;
        Statement st(m_db, s);
        st.bind(p);
        while (st.step())
            hits.insert(st.value(0).toLongLong());
        if (hits.isEmpty())
            return 0;
        // Matching ids come back in no useful order, so every id is read to find the first match
        // at or after fromRecNo.
        loadAllIds();
        for (int k = 0; k < count; ++k) {
            const int r = (fromRecNo - 1 + k) % count + 1;
            if (hits.contains(m_rowIds[size_t(r - 1)]))
                return r;
        }
        return 0;
    }
    for (int k = 0; k < count; ++k) {
        const int r = (fromRecNo - 1 + k) % count + 1;
        if (valueAt(r, f).toString().startsWith(prefix, Qt::CaseInsensitive))
            return r;
    }
    return 0;
}

void Dataset::open()
{
    if (isOpen())
        close();
    m_fetched = 0;
    load();
    m_buffer.clear();
    m_modified.clear();
    setState(State::Browse);
    // A long statement has rows past its first ones: their count waits until it is asked for.
    const bool any = isTableMode() || m_allRows ? recordCount() > 0 : true;
    m_current = any ? 1 : 0;
    m_bof = true;
    m_eof = !any;
    emit rowsReset();
    fire(afterOpen);
    emit currentChanged();
    fire(afterScroll);
}

void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    // What the rows held goes back with them.
    std::vector<Row>().swap(m_rows);
    std::vector<qint64>().swap(m_rowIds);
    m_idBlocks.clear();
    m_fieldValues.clear();
    m_allRows = m_allIds = true;
    m_count = 0;
    m_cache = {};
    m_buffer.clear();
    m_modified.clear();
    m_current = 0;
    m_bof = m_eof = true;
    setState(State::Inactive);
    emit rowsReset();
}

// Keeps a table dataset on the same rowid where it can, otherwise on the same position; an
// unposted edit is discarded, not posted.
void Dataset::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    if (isEditing())
        cancel();
    const qint64 keep = isTableMode() ? rowId() : 0;
    const int keepNo = m_current;
    load();
    int pos = 0;
    if (isTableMode() && keep) {
        // Among the ids held: a long table keeps the position when its row is further on.
        auto it = std::find(m_rowIds.begin(), m_rowIds.end(), keep);
        if (it != m_rowIds.end())
            pos = int(it - m_rowIds.begin()) + 1;
        else if (!m_allIds && keepNo > 0 && idAt(keepNo) == keep)
            pos = keepNo;
    }
    // Example: record 50 of 40 after the reload goes to 40; an empty result leaves 0.
    if (pos == 0)
        pos = std::min(keepNo, recordCount());
    if (pos == 0 && recordCount() > 0)
        pos = 1;
    m_current = pos;
    m_bof = m_current <= 1;
    m_eof = recordCount() == 0;
    emit rowsReset();
    emit currentChanged();
    fire(afterScroll);
}

// A statement whose count is unknown runs COUNT(*) over it here, on the first call only.
int Dataset::recordCount() const
{
    if (m_state == State::Inactive)
        return 0;
    if (isTableMode())
        return m_allIds ? int(m_rowIds.size()) : m_count;
    if (!m_allRows && m_count < 0) {
        Statement c(m_db, subquery(QStringLiteral("SELECT COUNT(*)")));
        c.bind(m_params);
        m_count = c.step() ? int(c.integer(0)) : 0;
        // A count no larger than the rows held means the rows changed, so they are read in full
        // instead.
        if (m_count <= int(m_rows.size())) // changed meanwhile
            loadAllRows();
    }
    return m_allRows ? int(m_rows.size()) : m_count;
}

// -1 while inserting: valueAt reads the insert buffer for that position.
int Dataset::recNo() const
{
    if (m_state == State::Insert)
        return -1;
    return m_current;
}

// 0 for a statement dataset, while inserting, or with no current row.
qint64 Dataset::rowId() const
{
    if (!isTableMode() || m_state == State::Insert || m_current < 1 || m_current > recordCount())
        return 0;
    return idAt(m_current);
}

void Dataset::checkBrowseMode()
{
    if (isEditing())
        post();
}

// Clamps to 1..count, or 0 when empty; beforeScroll and afterScroll fire on every call with
// notify, currentChanged only when the position moved.
void Dataset::setCurrent(int recNo, bool notify)
{
    checkBrowseMode();
    const int count = recordCount();
    recNo = std::clamp(recNo, count > 0 ? 1 : 0, count);
    if (notify)
        fire(beforeScroll);
    const bool moved = recNo != m_current;
    m_current = recNo;
    if (notify) {
        if (moved)
            emit currentChanged();
        fire(afterScroll);
    }
}

void Dataset::first()
{
    setCurrent(1);
    m_bof = true;
    m_eof = recordCount() == 0;
}

void Dataset::last()
{
    setCurrent(recordCount());
    m_eof = true;
    m_bof = recordCount() == 0;
}

void Dataset::next()
{
    // At the last record the position stays and only eof is set.
    if (m_current >= recordCount()) {
        checkBrowseMode();
        m_eof = true;
        return;
    }
    setCurrent(m_current + 1);
    m_bof = false;
    m_eof = false;
}

void Dataset::prior()
{
    if (m_current <= 1) {
        checkBrowseMode();
        m_bof = true;
        return;
    }
    setCurrent(m_current - 1);
    m_bof = false;
    m_eof = false;
}

void Dataset::moveTo(int recNo)
{
    setCurrent(recNo);
    m_bof = m_current <= 1;
    m_eof = recordCount() == 0;
}

// Throws DbError for an unknown field; returns whether a row matched and, if so, moves to the
// first match in the dataset's order.
bool Dataset::locate(const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("找不到欄位 %1").arg(field));
    checkBrowseMode();
    int found = 0;
    if (isTableMode() && !isCalcField(f) && !isJoinedField(f)) {
        // Ask the engine which rows match (an index serves it), then find the first in our order.
        QString s = QStringLiteral("SELECT rowid FROM ") + quoted(m_table) + QStringLiteral(" WHERE ");
        if (!m_where.isEmpty())
            s += QLatin1Char('(') + m_where + QStringLiteral(") AND ");
        s += quoted(m_fields[f]) + QStringLiteral(" = :locate__value");
        Params p = m_params;
        // The value is bound in its stored form, so a QDate matches the text the column holds.
        p.insert(QStringLiteral("locate__value"), storedForm(value));
        QSet<qint64> hits;
        Statement st(m_db, s);
        st.bind(p);
        while (st.step())
            hits.insert(st.value(0).toLongLong());
        if (!hits.isEmpty()) {
            loadAllIds();
            for (size_t i = 0; i < m_rowIds.size(); ++i) {
                if (hits.contains(m_rowIds[i])) {
                    found = int(i) + 1;
                    break;
                }
            }
        }
    } else {
        // Statement rows, calculated and joined fields are compared one by one with sameValue,
        // reading every row if needed.
        for (int r = 1; r <= recordCount(); ++r) {
            if (sameValue(valueAt(r, f), value)) {
                found = r;
                break;
            }
        }
    }
    if (found)
        moveTo(found);
    return found > 0;
}

// The row at a position, or an empty row outside the range; the reference points into the held
// rows or the row cache.
const Dataset::Row& Dataset::rowAt(int recNo) const
{
    static const Row empty;
    if (!isTableMode() && recNo >= 1 && recNo <= int(m_rows.size()))
        return m_rows[size_t(recNo - 1)]; // held: the first screen needs no count
    if (recNo < 1 || recNo > recordCount())
        return empty;
    if (!isTableMode()) {
        loadAllRows(); // the clerk went past the first rows
        return recNo <= int(m_rows.size()) ? m_rows[size_t(recNo - 1)] : empty;
    }
    const qint64 id = idAt(recNo);
    auto it = m_cache.constFind(id);
    if (it != m_cache.cend())
        return it.value();
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    // Read the whole block around the row with one statement of fixed text (kept prepared).
    static const QString blockSql = [] {
        QStringList marks;
        for (int i = 0; i < kFetchBlock; ++i)
            marks << QStringLiteral(":r%1").arg(i);
        return QStringLiteral(" WHERE %1.rowid IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }();
    // Example: record 130 gives start 128, so positions 129 to 192 are asked for in one statement.
    const int start = ((recNo - 1) / kFetchBlock) * kFetchBlock;
    Params p;
    for (int i = 0; i < kFetchBlock; ++i) {
        // Positions past the end clamp to the last record: with 100 records and start 64, i = 40
        // asks for position 100 again, and a repeated id in IN is harmless.
        const qint64 at = idAt(std::min(start + i, recordCount() - 1) + 1);
        // Ids already cached are replaced by the wanted id, so their rows are neither read nor
        // overwritten.
        const qint64 rid = m_cache.contains(at) ? id : at;
        p.insert(QStringLiteral("r%1").arg(i), rid);
    }
    // A placeholder of the right width first, so the lookup at the end always finds the row, even
    // if it was deleted meanwhile.
    m_cache.insert(id, Row(m_baseFieldCount)); // a row gone meanwhile reads as empty
    // The leading "SELECT " is replaced to put the rowid first; the row's own values start at
    // column 1.
    Statement st(m_db, tableSelect().replace(0, 7, QStringLiteral("SELECT ") + quoted(m_table) +
                                                      QStringLiteral(".rowid, ")) +
                           blockSql.arg(quoted(m_table)));
    st.bind(p);
    while (st.step()) {
        Row r(m_baseFieldCount);
        for (int i = 0; i < m_baseFieldCount && i + 1 < st.columnCount(); ++i)
            r[i] = st.value(i + 1);
        m_cache.insert(st.value(0).toLongLong(), std::move(r));
        ++m_fetched;
    }
    return *m_cache.constFind(id);
}

// One row by rowid straight from the table, bypassing the cache; an empty row when it no longer
// exists.
Dataset::Row Dataset::fetchRow(qint64 id) const
{
    Statement st(m_db, tableSelect() + QStringLiteral(" WHERE ") + quoted(m_table) + QStringLiteral(".rowid = :rid"));
    st.bind({{QStringLiteral("rid"), id}});
    if (!st.step())
        return {};
    Row r(m_baseFieldCount);
    for (int i = 0; i < m_baseFieldCount && i < st.columnCount(); ++i)
        r[i] = st.value(i);
    ++m_fetched;
    return r;
}

bool Dataset::rereadRow()
{
    const qint64 id = rowId();
    if (!id)
        return false;
    Row fresh = fetchRow(id);
    if (fresh.isEmpty())
        return false;
    // While editing, only fields the clerk has not changed take the stored values, so pending
    // changes survive.
    if (m_state == State::Edit) {
        for (int i = 0; i < m_baseFieldCount; ++i)
            if (!m_modified.contains(i))
                m_buffer[i] = fresh[i];
    }
    m_cache.insert(id, std::move(fresh));
    m_fieldValues.clear();
    emit rowChanged(m_current);
    return true;
}

QVariant Dataset::valueAt(int recNo, int field) const
{
    if (field < 0 || field >= fieldCount() || m_state == State::Inactive)
        return {};
    // Calculated fields come from the onCalcField handler, with the row's position; without a
    // handler they are null.
    if (isCalcField(field))
        return onCalcField ? onCalcField(*this, recNo, m_fields[field]) : QVariant();
    // The row being edited or inserted reads from the buffer, not from the stored row.
    if ((m_state == State::Insert && recNo == -1) || (m_state == State::Edit && recNo == m_current))
        return m_buffer.value(field);
    return rowAt(recNo).value(field);
}

QVariant Dataset::value(const QString& field) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("找不到欄位 %1").arg(field));
    return valueAt(recNo(), f);
}

bool Dataset::boolean(const QString& field) const
{
    const QVariant v = value(field);
    // Text counts as true only for "1" or "true" (any case); anything else goes by its number.
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toLongLong() != 0;
}

// Throws DbError naming the action `what` when the dataset is closed or read-only.
void Dataset::requireTable(const char* what) const
{
    if (!isOpen())
        throw DbError(QStringLiteral("資料集未開啟，無法%1").arg(QString::fromUtf8(what)));
    if (isReadOnly())
        throw DbError(QStringLiteral("唯讀的資料集，無法%1").arg(QString::fromUtf8(what)));
}

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void Dataset::edit()
{
    requireTable("修改");
    // A call during Edit or Insert changes nothing.
    if (isEditing())
        return;
    if (m_current < 1)
        throw DbError(QStringLiteral("沒有資料可以修改"));
    fire(beforeEdit);
    // The edit starts from the row as stored now, not as it was read for the grid earlier.
    const qint64 id = rowId();
    Row fresh = fetchRow(id);
    if (!fresh.isEmpty())
        m_cache.insert(id, fresh);
    m_buffer = fresh.isEmpty() ? rowAt(m_current) : fresh;
    // Sized to exactly the base fields, whichever source filled the buffer.
    m_buffer.resize(m_baseFieldCount);
    m_modified.clear();
    setState(State::Edit);
}

void Dataset::append()
{
    requireTable("新增");
    checkBrowseMode();
    fire(beforeInsert);
    // Remembered so that cancelling the insert returns to the row that was current.
    m_beforeInsert = m_current;
    m_buffer = Row(m_baseFieldCount);
    m_modified.clear();
    setState(State::Insert);
    emit rowsReset();
    emit currentChanged();
    fire(afterInsert);
}

// Starts an edit when none is pending; calculated and joined fields throw DbError.
void Dataset::setValue(const QString& field, const QVariant& v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("找不到欄位 %1").arg(field));
    if (isCalcField(f) || isJoinedField(f))
        throw DbError(QStringLiteral("計算欄位 %1 不能修改").arg(field));
    if (!isEditing())
        edit();
    const QVariant stored = storedForm(v);
    // sameValue ignores case, so the last test still marks "abc" changed to "ABC"; an insert marks
    // every field set.
    if (m_state == State::Insert || !sameValue(m_buffer[f], stored) || m_buffer[f].isNull() != stored.isNull()
        || (m_buffer[f].typeId() == QMetaType::QString && m_buffer[f].toString() != stored.toString()))
        m_modified.insert(f);
    m_buffer[f] = stored;
    emit rowChanged(recNo());
}

void Dataset::post()
{
    if (!isEditing())
        return;
    m_fieldValues.clear();
    fire(beforePost);
    // Sorted so the column order, and so the statement's text, does not depend on the set's
    // iteration order.
    QList<int> cols(m_modified.begin(), m_modified.end());
    std::sort(cols.begin(), cols.end());
    Params p;
    // The row and what belongs with it are written together or not at all; a save that
    // changes nothing takes no lock.
    std::optional<Transaction> tx;
    // whilePosting runs inside the transaction, so what it writes commits or rolls back with the
    // row; if a statement throws, the Transaction rolls back and the dataset stays in its edit
    // state with the buffer intact.
    if (m_state == State::Insert || !cols.isEmpty() || whilePosting)
        tx.emplace(m_db);
    fire(whilePosting);
    if (m_state == State::Insert) {
        QString s;
        // An insert with no field set still adds a row, filled with the table's defaults.
        if (cols.isEmpty()) {
            s = QStringLiteral("INSERT INTO ") + quoted(m_table) + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (int c : cols) {
                names << quoted(m_fields[c]);
                marks << QStringLiteral(":c%1").arg(c);
                p.insert(QStringLiteral("c%1").arg(c), m_buffer[c]);
            }
            s = QStringLiteral("INSERT INTO ") + quoted(m_table) + QStringLiteral(" (") + names.join(QLatin1Char(','))
                + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        m_db.exec(s, p);
        // Read before commit, while it still refers to this insert.
        const qint64 id = m_db.lastInsertId();
        tx->commit();
        if (m_allIds) {
            // The new row shows at the end of the order until the next refresh.
            m_rowIds.push_back(id);
        } else { // the new row's id is known: it goes into its block
            ++m_count;
            // Example: 30000 rows become 30001, so the new id goes to block 58 at index 304, the
            // vector growing to 305 entries.
            const int block = (m_count - 1) / kIdBlock;
            auto b = m_idBlocks.find(block);
            // The block's earlier positions are fetched first unless the new row starts a block or
            // lies among the eager ids.
            if (b == m_idBlocks.end() && m_count > int(m_rowIds.size()) && (m_count - 1) % kIdBlock != 0)
                fetchIdBlock(block); // its earlier positions; the new one reads as empty until set
            std::vector<qint64>& ids = m_idBlocks[block];
            ids.resize(size_t((m_count - 1) % kIdBlock + 1));
            ids.back() = id;
        }
        m_current = recordCount();
        // Dropped so the next read brings the row with the defaults the engine filled in.
        m_cache.remove(id);
        m_buffer.clear();
        m_modified.clear();
        setState(State::Browse);
        m_bof = false;
        m_eof = false;
        emit rowsReset();
        emit currentChanged();
    } else {
        const qint64 id = rowId();
        // Only modified columns are written; an edit that changed nothing returns to Browse
        // without a statement.
        if (!cols.isEmpty()) {
            QStringList sets;
            for (int c : cols) {
                sets << quoted(m_fields[c]) + QStringLiteral(" = :c%1").arg(c);
                p.insert(QStringLiteral("c%1").arg(c), m_buffer[c]);
            }
            p.insert(QStringLiteral("rid"), id);
            m_db.exec(QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                          + QStringLiteral(" WHERE rowid = :rid"),
                      p);
        }
        if (tx)
            tx->commit();
        // Dropped from the cache so the grid reads the values as stored.
        m_cache.remove(id);
        m_buffer.clear();
        m_modified.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
    }
    fire(afterPost);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    fire(beforeCancel);
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_modified.clear();
    setState(State::Browse);
    if (wasInsert) {
        // Clamped in case rows were removed while the insert was open.
        m_current = std::min(m_beforeInsert, recordCount());
        emit rowsReset();
        emit currentChanged();
        fire(afterScroll);
    } else {
        emit rowChanged(m_current);
    }
}

// Deleting while inserting only cancels the insert; an unposted edit is discarded before the row
// is deleted.
void Dataset::remove()
{
    requireTable("刪除");
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_current < 1)
        throw DbError(QStringLiteral("沒有資料可以刪除"));
    m_fieldValues.clear();
    fire(beforeDelete);
    if (m_state == State::Edit)
        cancel();
    const qint64 id = rowId();
    // Every row after this one moves up a place: a long table reads all its ids first.
    if (!m_allIds) {
        loadAllIds();
        auto at = std::find(m_rowIds.begin(), m_rowIds.end(), id);
        if (at == m_rowIds.end()) { // gone meanwhile: show the table as it is now
            refresh();
            return;
        }
        // The current position is found again by id among all the ids, since rows may have moved
        // since it was set.
        m_current = int(at - m_rowIds.begin()) + 1;
    }
    m_db.exec(QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE rowid = :rid"),
              {{QStringLiteral("rid"), id}});
    // m_rowIds now holds every id, so erasing this one moves each later row up a position.
    m_rowIds.erase(m_rowIds.begin() + (m_current - 1));
    m_cache.remove(id);
    // Deleting the last record moves to the new last one; an empty table gives 0.
    m_current = std::min(m_current, recordCount());
    m_eof = recordCount() == 0;
    emit rowsReset();
    emit currentChanged();
    fire(afterDelete);
    fire(afterScroll);
}
