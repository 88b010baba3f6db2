/*
 * Rewrites one statement from the file's SQL dialect into the server's, and lists the parameter
 * names in the order of their `$n` places. `lex` splits the text into tokens that cover every
 * character, keeping each token's offsets into the source. `translate` first makes several passes
 * over those tokens: it matches parentheses, finds CAST's parentheses, collects AS aliases, spots
 * integer casts, finds unnamed subqueries and decides where ORDER BY needs NULLS. Each decision is
 * recorded against a token index, and a final pass writes the text token by token from those
 * records. The schema's declared names and never-null keys are built once, on first use, into
 * static tables.
 */
#include "db/PgDialect.h"

#include "db/Schema.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace PgDialect {

namespace {

// Space covers whitespace and both kinds of comment, so comments pass through unchanged. String is
// only the single-quoted literal; Quoted is a name in double quotes, backticks or brackets.
enum class Kind { Space, String, Quoted, Param, Word, Number, Symbol };

// A half-open range [begin, end) into the source text; the text itself is copied only when it is
// asked for.
struct Token {
    Kind kind;
    int begin, end;
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The tokens are contiguous, so writing out every token's text gives back the input; the output
// pass depends on this to keep spacing.
std::vector<Token> lex(const QString& s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const int b = i;
        const QChar c = s.at(i);
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace())
                ++i;
            out.push_back({Kind::Space, b, i});
        } else if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            // The comment stops before the newline, which becomes the next Space token.
            while (i < n && s.at(i) != u'\n')
                ++i;
            out.push_back({Kind::Space, b, i});
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            // An unclosed block comment takes the rest of the text.
            const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            out.push_back({Kind::Space, b, i});
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (s.at(i) == close) {
                    // A doubled quote such as '' or "" stays inside the token; brackets have no
                    // escape, so the first ']' closes.
                    if (close != u']' && i + 1 < n && s.at(i + 1) == close) { // a doubled quote
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({c == u'\'' ? Kind::String : Kind::Quoted, b, i});
        } else if (c == u':' && i + 1 < n && s.at(i + 1) == u':') { // a cast
            i += 2;
            out.push_back({Kind::Symbol, b, i});
        } else if (c == u':' && i + 1 < n && isWordStart(s.at(i + 1))) {
            i += 2;
            while (i < n && isWordChar(s.at(i)))
                ++i;
            out.push_back({Kind::Param, b, i});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            out.push_back({Kind::Word, b, i});
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == u'.' ||
                             ((s.at(i) == u'+' || s.at(i) == u'-') && (s.at(i - 1) == u'e' || s.at(i - 1) == u'E'))))
                ++i;
            out.push_back({Kind::Number, b, i});
        } else {
            ++i;
            // Any other character is a one-character Symbol, which is what isSymbol's length check
            // relies on.
            if (i < n) { // the two-character operators that matter here
                const QChar d = s.at(i);
                if ((c == u'=' && d == u'=') || (c == u'|' && d == u'|') || (c == u'<' && (d == u'>' || d == u'=')) ||
                    (c == u'>' && d == u'=') || (c == u'!' && d == u'='))
                    ++i;
            }
            out.push_back({Kind::Symbol, b, i});
        }
    }
    return out;
}

// Maps a lower-cased name to its declared spelling. A table's name is always inserted and wins
// over a column's; a column's name only goes in when that lower-cased name is not there yet.
const QHash<QString, QString>& declaredNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> m;
        for (const Schema::Table& t : Schema::tables()) {
            m.insert(t.name.toLower(), t.name);
            for (const Schema::Column& c : t.columns)
                if (!m.contains(c.name.toLower()))
                    m.insert(c.name.toLower(), c.name);
        }
        return m;
    }();
    return names;
}

// Bare words that are the statement's own keywords even where a column has their name (such columns
// are written quoted).
bool isKeyword(const QString& lower)
{
    static const QSet<QString> words = {QStringLiteral("end"), QStringLiteral("index"), QStringLiteral("as"),
                                        QStringLiteral("not"), QStringLiteral("materialized")};
    return words.contains(lower);
}

// Drops the first and last characters whatever the delimiter; only the double-quote form has
// doubling to undo.
QString unquoted(const QString& quoted)
{
    QString inner = quoted.mid(1, quoted.size() - 2);
    if (quoted.startsWith(u'"'))
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

// Turns '' back into a single quote inside a literal's body.
QString unquotedString(const QString& literal)
{
    return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Embedded quotes are doubled, e.g. a"b becomes "a""b".
QString quote(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// Gives an empty string for a name the schema does not know; callers test isEmpty.
QString declaredName(const QString& name) { return declaredNames().value(name.toLower()); }

namespace {

// A column no row leaves empty: the row id, and the AutoNumber keys.
bool neverNull(const QString& column)
{
    // Holds "rowid" plus every AutoNumber column of every table, in lower case, so a name matches
    // whatever table it is read from.
    static const QSet<QString> keys = [] {
        QSet<QString> out{QStringLiteral("rowid")};
        for (const Schema::Table& t : Schema::tables())
            for (const Schema::Column& c : t.columns)
                if (c.type == Schema::Type::AutoNumber)
                    out.insert(c.name.toLower());
        return out;
    }();
    return keys.contains(column.toLower());
}

} // namespace

// The passes before the output only record decisions against token indexes; the output pass
// applies them in one walk.
Translated translate(const QString& sql)
{
    const std::vector<Token> tokens = lex(sql);
    const int n = int(tokens.size());
    auto text = [&](int i) { return sql.mid(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    // Gives n when no solid token follows. n is a safe sentinel because isWord and isSymbol check
    // i < n.
    auto nextSolid = [&](int i) {
        for (++i; i < n; ++i)
            if (tokens[i].kind != Kind::Space)
                return i;
        return n;
    };
    auto isWord = [&](int i, const char* w) {
        return i < n && tokens[i].kind == Kind::Word && text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto isSymbol = [&](int i, char16_t c) {
        return i < n && tokens[i].kind == Kind::Symbol && tokens[i].end - tokens[i].begin == 1 &&
               sql.at(tokens[i].begin) == c;
    };

    // Which "(" opens a CAST, and how many values each "(" of min/max holds.
    std::vector<int> closeOf(n, -1), commas(n, 0);
    std::vector<bool> castParen(n, false);
    {
        std::vector<int> open;
        // One stack pass pairs the parentheses and counts the commas at each pair's own level,
        // e.g. "max(a, b)" gives 1 and "max(f(a, b))" gives 0 for the outer pair. A stray ")" is
        // ignored; an unclosed "(" keeps closeOf at -1.
        for (int i = 0; i < n; ++i) {
            if (isSymbol(i, u'(')) {
                open.push_back(i);
            } else if (isSymbol(i, u')') && !open.empty()) {
                closeOf[open.back()] = i;
                open.pop_back();
            } else if (isSymbol(i, u',') && !open.empty()) {
                ++commas[open.back()];
            }
        }
        for (int i = 0; i < n; ++i)
            if (isWord(i, "cast")) {
                const int p = nextSolid(i);
                if (isSymbol(p, u'('))
                    castParen[p] = true;
            }
    }
    // The names given with AS (not a type inside CAST): quoted everywhere as they were written there.
    QHash<QString, QString> aliases;
    {
        // This stack tracks whether the innermost "(" is a CAST's, so the type in "CAST(x AS
        // TEXT)" is not taken for an alias.
        std::vector<bool> inCast;
        for (int i = 0; i < n; ++i) {
            if (isSymbol(i, u'('))
                inCast.push_back(castParen[i]);
            else if (isSymbol(i, u')') && !inCast.empty())
                inCast.pop_back();
            else if (isWord(i, "as") && !(inCast.size() && inCast.back())) {
                // The alias is keyed in lower case and keeps its spelling as written; a quoted
                // alias is stored without its quotes.
                const int a = nextSolid(i);
                if (a < n && tokens[a].kind == Kind::Word && !isKeyword(text(a).toLower()))
                    aliases.insert(text(a).toLower(), text(a));
                else if (a < n && tokens[a].kind == Kind::Quoted)
                    aliases.insert(unquoted(text(a)).toLower(), unquoted(text(a)));
            }
        }
    }

    // CAST(x AS INTEGER) reads the leading digits of a text as the file does ("12a" 12, "abc" 0),
    // where the server's cast would fail: it becomes integer_of(x).
    QSet<int> skipped, integerCasts;
    // Only a top-level AS followed directly by INTEGER or INT and then the closing ")" qualifies.
    // "CAST(Code AS INTEGER)" becomes "integer_of(Code )": the CAST word is replaced, and the
    // tokens from AS through the type are skipped.
    for (int i = 0; i < n; ++i) {
        if (!isWord(i, "cast"))
            continue;
        const int p = nextSolid(i);
        if (!isSymbol(p, u'(') || closeOf[p] < 0)
            continue;
        int depth = 0, as = -1;
        for (int j = p + 1; j < closeOf[p]; ++j) {
            if (isSymbol(j, u'('))
                ++depth;
            else if (isSymbol(j, u')'))
                --depth;
            else if (depth == 0 && isWord(j, "as"))
                as = j;
        }
        const int type = as < 0 ? n : nextSolid(as);
        if (as >= 0 && (isWord(type, "integer") || isWord(type, "int")) && nextSolid(type) == closeOf[p]) {
            integerCasts.insert(i);
            for (int j = as; j <= type; ++j)
                skipped.insert(j);
        }
    }

    // A subquery in FROM or JOIN without a name: the server wants one.
    QSet<int> unnamed;
    {
        // Words that may follow a subquery's ")" as the start of the next clause rather than as
        // its name.
        static const QSet<QString> follows = {
            QStringLiteral("where"), QStringLiteral("order"), QStringLiteral("group"), QStringLiteral("limit"),
            QStringLiteral("join"),  QStringLiteral("left"),  QStringLiteral("inner"), QStringLiteral("cross"),
            QStringLiteral("on"),    QStringLiteral("union"), QStringLiteral("having"), QStringLiteral("natural"),
            QStringLiteral("except"), QStringLiteral("intersect")};
        for (int i = 0; i < n; ++i) {
            if (!isSymbol(i, u'(') || closeOf[i] < 0)
                continue;
            int before = i - 1;
            while (before >= 0 && tokens[before].kind == Kind::Space)
                --before;
            if (!(before >= 0 && (isWord(before, "from") || isWord(before, "join"))))
                continue;
            const int inner = nextSolid(i);
            if (!(isWord(inner, "select") || isWord(inner, "with")))
                continue;
            const int after = nextSolid(closeOf[i]);
            // The subquery counts as named when the next token is a bare word that starts no
            // clause (AS included) or a quoted name.
            const bool named = after < n && ((tokens[after].kind == Kind::Word && !follows.contains(text(after).toLower())) ||
                                             tokens[after].kind == Kind::Quoted);
            // Keyed by the closing ")", where the output appends " AS subquery<index>"; the token
            // index keeps each name unique within the text.
            if (!named)
                unnamed.insert(closeOf[i]);
        }
    }

    // The file sorts NULL before every value going up and after every value going down; the server
    // does the opposite unless told. Each term of an ORDER BY says it, but for the keys that never
    // hold NULL (row ids, AutoNumbers), whose indexes then keep serving the order.
    QHash<int, QString> nullsBefore; // what to write before the token after a term
    {
        // Handles one ORDER BY term from token start to token last. A term that already says NULLS
        // is left alone. Only a bare name, or a qualifier "." name, can be exempted as never-null;
        // a column number never is. The text is attached to the token after the term, e.g. "Price
        // DESC, Code" gets " NULLS LAST" before the comma.
        auto finishTerm = [&](int start, int last) {
            if (start >= n || last < start)
                return;
            std::vector<int> solid;
            for (int k = start; k <= last; k = nextSolid(k))
                solid.push_back(k);
            for (int k : solid)
                if (isWord(k, "nulls"))
                    return;
            const bool desc = isWord(last, "desc");
            if (desc || isWord(last, "asc"))
                solid.pop_back();
            const bool name = solid.size() == 1 || (solid.size() == 3 && isSymbol(solid[1], u'.'));
            if (name && !solid.empty()) {
                const int k = solid.back();
                const QString column = tokens[k].kind == Kind::Quoted ? unquoted(text(k)) : text(k);
                if (tokens[k].kind != Kind::Number && neverNull(column))
                    return;
            }
            nullsBefore.insert(last + 1, desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
        };
        for (int i = 0; i < n; ++i) {
            // Splits the list at top-level commas. It stops at a ")" that closes an enclosing
            // parenthesis, or at a word that ends the list ("rows" and "range" end a window's
            // order).
            if (!isWord(i, "order") || !isWord(nextSolid(i), "by"))
                continue;
            int start = nextSolid(nextSolid(i)), last = -1, depth = 0, k = start;
            for (; k < n; k = nextSolid(k)) {
                if (isSymbol(k, u'(')) {
                    ++depth;
                } else if (isSymbol(k, u')')) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (depth == 0 && isSymbol(k, u',')) {
                    finishTerm(start, last);
                    start = nextSolid(k);
                    last = -1;
                    continue;
                } else if (depth == 0 && (isSymbol(k, u';') || isWord(k, "limit") || isWord(k, "offset") ||
                                          isWord(k, "union") || isWord(k, "except") || isWord(k, "intersect") ||
                                          isWord(k, "rows") || isWord(k, "range"))) {
                    break;
                }
                last = k;
            }
            finishTerm(start, last);
            // Resumes the outer scan at the token that ended the list, so a later ORDER BY is
            // still found.
            i = k - 1;
        }
    }

    Translated out;
    QString s;
    s.reserve(sql.size() + 32);
    std::vector<bool> inCast;
    // A table made by a statement (tests and tools make their own) gets the row id every table of
    // the file has, and whole numbers of 64 bits as the file's.
    int tableOpen = -1; // the "(" of a CREATE TABLE's columns
    int openCases = 0;
    // True at the start and after each ';', so only a CREATE TABLE that opens a statement is
    // rewritten.
    bool statementStart = true;
    for (int i = 0; i < n; ++i) {
        const Token& t = tokens[i];
        const QString word = text(i);
        // Written before the skip checks, so a term's NULLS text appears even when the token it is
        // attached to is skipped.
        if (const auto nulls = nullsBefore.constFind(i); nulls != nullsBefore.cend())
            s += *nulls;
        if (skipped.contains(i))
            continue;
        if (integerCasts.contains(i)) {
            s += QStringLiteral("integer_of");
            continue;
        }
        // Only a literal pattern is rewritten, e.g. GLOB 'A*[xy]?' becomes ~ '^A.*[xy].$'. A
        // bracket set is copied as it is, an unclosed "[" takes the rest of the pattern, and regex
        // metacharacters are escaped.
        if (isWord(i, "glob") && nextSolid(i) < n && tokens[nextSolid(i)].kind == Kind::String) {
            // GLOB 'pattern': the file's pattern as the server's regular expression, whole text.
            const int p = nextSolid(i);
            const QString glob = unquotedString(text(p));
            QString re = QStringLiteral("^");
            for (int k = 0; k < glob.size(); ++k) {
                const QChar c = glob.at(k);
                if (c == u'*')
                    re += QStringLiteral(".*");
                else if (c == u'?')
                    re += QLatin1Char('.');
                else if (c == u'[') {
                    const int e = int(glob.indexOf(u']', k + 1));
                    const QString set = glob.mid(k, e < 0 ? -1 : e - k + 1);
                    re += set;
                    k = e < 0 ? int(glob.size()) : e;
                } else if (QStringLiteral(".^$+(){}|\\").contains(c))
                    re += QLatin1Char('\\') + c;
                else
                    re += c;
            }
            re += QLatin1Char('$');
            // Quotes inside the regex are doubled again for the server's literal; setting i = p
            // also drops the space between GLOB and the pattern.
            s += QStringLiteral("~ '") + QString(re).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            i = p;
            continue;
        }
        if (t.kind != Kind::Space) {
            // Looks for the "(" of the column list; reaching ';' first leaves no table open.
            if (statementStart && isWord(i, "create") && isWord(nextSolid(i), "table")) {
                int p = nextSolid(i);
                while (p < n && !isSymbol(p, u'(') && !isSymbol(p, u';'))
                    p = nextSolid(p);
                tableOpen = isSymbol(p, u'(') ? p : -1;
            }
            statementStart = isSymbol(i, u';');
        }
        // At the list's matching ")", the identity row id is added unless "rowid" appears anywhere
        // in the list's text, compared without regard to case.
        if (tableOpen >= 0 && isSymbol(i, u')') && closeOf[tableOpen] == i) {
            if (!sql.mid(tokens[tableOpen].end, t.begin - tokens[tableOpen].end).contains(QLatin1String("rowid"),
                                                                                           Qt::CaseInsensitive))
                s += QStringLiteral(", rowid bigint GENERATED BY DEFAULT AS IDENTITY");
            tableOpen = -1;
        }
        // Inside the column list, every bare "integer" becomes bigint and every bare "real"
        // becomes double precision.
        if (tableOpen >= 0 && t.kind == Kind::Word && i > tableOpen) {
            const QString lower = word.toLower();
            if (lower == QLatin1String("integer") || lower == QLatin1String("real")) {
                s += lower == QLatin1String("integer") ? QStringLiteral("bigint") : QStringLiteral("double precision");
                continue;
            }
        }
        switch (t.kind) {
        case Kind::Param:
            // Each place of a name is a parameter of its own: the server gives a parameter one type,
            // and ":Price + 1" beside "Price = :Price" would give it two.
            out.names << word.mid(1).toLower();
            // The names are lower-cased and numbered by place, e.g. "Price = :Price OR :Price IS
            // NULL" gives $1 and $2, both named "price".
            s += QLatin1Char('$') + QString::number(out.names.size());
            break;
        case Kind::Quoted: {
            // Prefers the schema's declared spelling, then an alias as it was written, and
            // otherwise falls back to the lower-cased name.
            const QString name = unquoted(word);
            const QString declared = declaredName(name);
            // The file takes quoted names without regard to case, as the server takes bare ones.
            s += quote(!declared.isEmpty() ? declared : aliases.value(name.toLower(), name.toLower()));
            break;
        }
        case Kind::Symbol:
            // "ORDER BY +Code": the file's way of keeping an index out of the order; the server's
            // planner needs no such hint, and has no unary plus for text.
            if (isSymbol(i, u'+')) {
                // The plus is dropped only after BY or a comma and before a name, e.g. "ORDER BY
                // +Code" becomes "ORDER BY Code".
                int before = i - 1;
                while (before >= 0 && tokens[before].kind == Kind::Space)
                    --before;
                const int after = nextSolid(i);
                if (before >= 0 && (isWord(before, "by") || isSymbol(before, u',')) && after < n &&
                    (tokens[after].kind == Kind::Word || tokens[after].kind == Kind::Quoted))
                    break;
            }
            // The output pass keeps its own CAST stack so that a type after AS can be recognised
            // below.
            if (isSymbol(i, u'('))
                inCast.push_back(castParen[i]);
            else if (isSymbol(i, u')') && !inCast.empty())
                inCast.pop_back();
            s += word == QLatin1String("==") ? QStringLiteral("=") : word;
            if (isSymbol(i, u')') && unnamed.contains(i))
                s += QStringLiteral(" AS subquery") + QString::number(i);
            break;
        case Kind::Word: {
            const QString lower = word.toLower();
            const int after = nextSolid(i);
            // "a IS b" compares values in the file, NULL included; the server says so in words.
            if (lower == QLatin1String("is")) {
                const auto plain = [&](int k) {
                    return isWord(k, "null") || isWord(k, "true") || isWord(k, "false") || isWord(k, "distinct") ||
                           isWord(k, "unknown");
                };
                // "a IS NOT b" becomes "a IS DISTINCT FROM b", consuming NOT; "a IS b" becomes IS
                // NOT DISTINCT FROM. IS NULL, IS TRUE and the like stay as written.
                if (isWord(after, "not") && !plain(nextSolid(after))) {
                    s += QStringLiteral("IS DISTINCT FROM");
                    i = after;
                    break;
                }
                if (!isWord(after, "not") && !plain(after)) {
                    s += QStringLiteral("IS NOT DISTINCT FROM");
                    break;
                }
            }
            // COLLATE NOCASE is dropped along with its name.
            if (lower == QLatin1String("collate") && isWord(after, "nocase")) {
                i = after;
                break;
            }
            if (lower == QLatin1String("collate") && isWord(after, "binary")) { // compared as written
                s += QStringLiteral("::text");
                i = after;
                break;
            }
            // Each CASE raises the count and each END that closes one lowers it, so a nested CASE
            // … END pairs up correctly.
            if (lower == QLatin1String("case"))
                ++openCases;
            // Scans what follows JOIN at depth 0 until it finds ON or a clause boundary. "a CROSS
            // JOIN b ON x" becomes "a INNER JOIN b ON x"; without ON, CROSS stays.
            if (lower == QLatin1String("cross") && isWord(after, "join")) {
                // The file takes CROSS JOIN … ON as an inner join; the server wants it said so.
                int depth = 0;
                bool on = false;
                for (int k = nextSolid(after); k < n; k = nextSolid(k)) {
                    if (isSymbol(k, u'('))
                        ++depth;
                    else if (isSymbol(k, u')') && --depth < 0)
                        break;
                    if (depth > 0)
                        continue;
                    if (isWord(k, "on")) {
                        on = true;
                        break;
                    }
                    if (isSymbol(k, u',') || isWord(k, "join") || isWord(k, "where") || isWord(k, "group") ||
                        isWord(k, "order") || isWord(k, "union") || isWord(k, "limit"))
                        break;
                }
                s += on ? QStringLiteral("INNER") : word;
                break;
            }
            if (lower == QLatin1String("end")) {
                // END closes a CASE; elsewhere it is the column of that name.
                if (openCases > 0) {
                    --openCases;
                    s += word;
                } else {
                    // An END outside any CASE is taken as the column of that name, quoted in its
                    // declared spelling.
                    s += quote(declaredName(word));
                }
                break;
            }
            // The locking mode after BEGIN is dropped; only BEGIN is written.
            if (lower == QLatin1String("begin") && (isWord(after, "immediate") || isWord(after, "deferred") ||
                                                    isWord(after, "exclusive"))) {
                s += word;
                i = after;
                break;
            }
            // A name of ours followed by "(" is a table with its column list, never a function.
            const bool call = isSymbol(after, u'(') && declaredName(word).isEmpty();
            // ifnull becomes coalesce. min or max with more than one argument becomes min_of or
            // max_of; the one-argument form stays the aggregate.
            if (call) {
                if (lower == QLatin1String("ifnull"))
                    s += QStringLiteral("coalesce");

                else if ((lower == QLatin1String("min") || lower == QLatin1String("max")) && commas[after] > 0)
                    s += lower == QLatin1String("min") ? QStringLiteral("min_of") : QStringLiteral("max_of");
                else
                    s += word;
                break;
            }
            const int before = [&] {
                for (int j = i - 1; j >= 0; --j)
                    if (tokens[j].kind != Kind::Space)
                        return j;
                return -1;
            }();
            // Types inside CAST: REAL becomes double precision, INTEGER becomes bigint, and any
            // other word is kept.
            if (before >= 0 && isWord(before, "as") && !inCast.empty() && inCast.back()) { // a type
                if (lower == QLatin1String("real"))
                    s += QStringLiteral("double precision");
                else if (lower == QLatin1String("integer"))
                    s += QStringLiteral("bigint");
                else
                    s += word;
                break;
            }
            // These words stay bare even where a column bears their name.
            if (isKeyword(lower)) {
                s += word;
                break;
            }
            // A schema name is written quoted in its declared spelling, and an alias as it was
            // given; any other word is unchanged.
            const QString declared = declaredName(word);
            if (!declared.isEmpty())
                s += quote(declared);
            else if (aliases.contains(lower))
                s += quote(aliases.value(lower));
            else
                s += word;
            break;
        }
        case Kind::Number: {
            // "WHERE 0", "AND 1": the file takes a number for a truth value, the server does not.
            int before = i - 1;
            while (before >= 0 && tokens[before].kind == Kind::Space)
                --before;
            const int after = nextSolid(i);
            // "WHERE 1 AND x" becomes "WHERE TRUE AND x". In "WHERE 1 = x" the "=" does not end
            // the condition, so the 1 stays.
            const bool condition = before >= 0 && (isWord(before, "where") || isWord(before, "and") ||
                                                   isWord(before, "or") || isWord(before, "on"));
            const bool ends = after == n || isSymbol(after, u')') || isSymbol(after, u';') || isWord(after, "and") ||
                              isWord(after, "or") || isWord(after, "order") || isWord(after, "group") ||
                              isWord(after, "limit");
            if (condition && ends && (word == QLatin1String("0") || word == QLatin1String("1")))
                s += word == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                s += word;
            break;
        }
        // Spaces, comments and string literals are copied as written.
        default:
            s += word;
        }
    }
    // A term that ends the whole text has its NULLS text keyed at n, past the last token.
    if (const auto nulls = nullsBefore.constFind(n); nulls != nullsBefore.cend())
        s += *nulls;
    out.text = s.toUtf8();
    return out;
}

} // namespace PgDialect
