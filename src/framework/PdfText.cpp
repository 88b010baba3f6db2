// Rewriting the ToUnicode maps of printed PDF files.
#include "framework/PdfText.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QMap>
#include <QPrinter>
#include <QRawFont>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <vector>

namespace PdfText {
namespace {

// How likely a character is in this shop's texts, where a font gives one glyph to several.
int rank(char16_t u)
{
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF))
        return 3; // an ideograph rather than the radical or stroke that looks like it
    if (u >= 0xFF00 && u <= 0xFFEF)
        return 2; // a full-width sign (～) rather than its CJK look-alike (〜)
    static const QString common = QStringLiteral("–—‘’“”…、。");
    return common.contains(QChar(u)) ? 1 : 0;
}

QHash<char16_t, char16_t> buildSharedGlyphs(const QString& family)
{
    QHash<char16_t, char16_t> out;
    QFont font(family);
    font.setPixelSize(32);
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid() && raw.familyName().compare(family, Qt::CaseInsensitive) == 0) {
        QString all;
        for (char16_t u = 0x20; u < 0xFFFE; ++u)
            if (!QChar::isSurrogate(u))
                all += QChar(u);
        const QList<quint32> glyphs = raw.glyphIndexesForString(all);
        // Qt names the lowest of the characters sharing a glyph; the likeliest one is named instead.
        QHash<quint32, char16_t> lowest;
        for (int i = 0; i < glyphs.size() && i < all.size(); ++i) {
            if (glyphs[i] == 0)
                continue;
            const char16_t u = all[i].unicode();
            const auto it = lowest.constFind(glyphs[i]);
            if (it == lowest.cend()) {
                lowest.insert(glyphs[i], u);
            } else if (rank(u) > rank(out.value(*it, *it))) {
                out.insert(*it, u);
            }
        }
    }
    // Kangxi radicals by their compatibility mapping, where the font did not say.
    for (char16_t u = 0x2F00; u <= 0x2FDF; ++u) {
        const QString k = QString(QChar(u)).normalized(QString::NormalizationForm_KC);
        if (!out.contains(u) && k.size() == 1 && k[0].unicode() >= 0x3400)
            out.insert(u, k[0].unicode());
    }
    return out;
}

QString squeezedName(QString name) { return name.remove(QLatin1Char(' ')).toLower(); }

// The family of a PDF font ("/BaseFont /ABCDEF+NotoSansCJKtc-Bold"), among the installed ones.
QString familyOfBaseFont(const QByteArray& baseFont)
{
    QByteArray name = baseFont.mid(baseFont.indexOf('+') + 1);
    name = name.left(name.indexOf('-') < 0 ? name.size() : name.indexOf('-'));
    const QString wanted = squeezedName(QString::fromLatin1(name));
    static QHash<QString, QString> known;
    if (const auto it = known.constFind(wanted); it != known.cend())
        return *it;
    QString found;
    for (const QString& f : QFontDatabase::families())
        if (squeezedName(f) == wanted)
            found = f;
    known.insert(wanted, found);
    return found;
}

// --- the ToUnicode map -----------------------------------------------------------------------

QList<QByteArray> tokens(const QByteArray& s)
{
    QList<QByteArray> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++i;
        } else if (c == '<' && i + 1 < n && s[i + 1] != '<') {
            const int end = int(s.indexOf('>', i));
            if (end < 0)
                return {};
            out << s.mid(i, end - i + 1);
            i = end + 1;
        } else if (c == '[' || c == ']') {
            out << QByteArray(1, c);
            ++i;
        } else {
            const int start = i;
            while (i < n && !QByteArray(" \n\r\t[]").contains(s[i]) && !(s[i] == '<' && i > start))
                ++i;
            out << s.mid(start, i - start);
        }
    }
    return out;
}

bool isHex(const QByteArray& t) { return t.size() >= 3 && t.startsWith('<') && t.endsWith('>'); }

quint32 codeOf(const QByteArray& t, bool* ok) { return t.mid(1, t.size() - 2).toUInt(ok, 16); }

QString textOf(const QByteArray& t, bool* ok)
{
    const QByteArray hex = t.mid(1, t.size() - 2);
    *ok = hex.size() % 4 == 0 && !hex.isEmpty();
    QString s;
    for (int i = 0; *ok && i < hex.size(); i += 4)
        s += QChar(char16_t(hex.mid(i, 4).toUShort(ok, 16)));
    return s;
}

// Reads the code → text pairs of a map; false when it holds what this does not understand.
bool readCMap(const QByteArray& stream, std::map<quint32, QString>* out)
{
    const QList<QByteArray> t = tokens(stream);
    const int n = int(t.size());
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        if (t[i] == "beginbfchar") {
            for (++i; i + 1 < n && t[i] != "endbfchar"; i += 2) {
                if (!isHex(t[i]) || !isHex(t[i + 1]))
                    return false;
                const quint32 code = codeOf(t[i], &ok);
                if (ok)
                    (*out)[code] = textOf(t[i + 1], &ok);
            }
        } else if (t[i] == "beginbfrange") {
            for (++i; i + 2 < n && t[i] != "endbfrange";) {
                if (!isHex(t[i]) || !isHex(t[i + 1]))
                    return false;
                bool ok2 = true;
                const quint32 lo = codeOf(t[i], &ok), hi = codeOf(t[i + 1], &ok2);
                if (!ok || !ok2 || hi < lo || hi - lo > 0xFFFF)
                    return false;
                i += 2;
                if (t[i] == "[") {
                    ++i;
                    for (quint32 c = lo; i < n && t[i] != "]" && ok; ++c, ++i)
                        (*out)[c] = isHex(t[i]) ? textOf(t[i], &ok) : QString();
                    ++i;
                } else {
                    QString first = isHex(t[i]) ? textOf(t[i], &ok) : QString();
                    if (first.isEmpty())
                        return false;
                    for (quint32 c = lo; c <= hi; ++c) {
                        QString s = first;
                        s.back() = QChar(char16_t(first.back().unicode() + (c - lo)));
                        (*out)[c] = s;
                    }
                    ++i;
                }
            }
        }
    }
    return ok;
}

QByteArray hex4(uint v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); }

// The map with the radicals replaced, or an empty array when it needs no change.
QByteArray fixedCMap(const QByteArray& stream, const QHash<char16_t, char16_t>& shared)
{
    std::map<quint32, QString> map;
    if (!readCMap(stream, &map))
        return {};
    bool changed = false;
    for (auto& [code, text] : map) {
        if (text.size() == 1)
            if (const auto it = shared.constFind(text[0].unicode()); it != shared.cend()) {
                text = QChar(*it);
                changed = true;
            }
    }
    if (!changed)
        return {};
    const int first = int(std::min(uint(stream.indexOf("beginbfchar")), uint(stream.indexOf("beginbfrange"))));
    const int last = int(std::max(stream.lastIndexOf("endbfchar") + 9, stream.lastIndexOf("endbfrange") + 10));
    if (first < 0 || last <= first)
        return {};
    QByteArray body;
    auto it = map.cbegin();
    while (it != map.cend()) {
        QByteArray block;
        int count = 0;
        for (; it != map.cend() && count < 100; ++it, ++count) { // a block holds at most 100 pairs
            QByteArray dst;
            for (QChar ch : it->second)
                dst += hex4(ch.unicode());
            block += '<' + hex4(it->first) + "> <" + dst + ">\n";
        }
        body += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    const int lineStart = int(stream.lastIndexOf('\n', first) + 1);
    QByteArray rest = stream.mid(last);
    if (rest.startsWith('\n'))
        rest.remove(0, 1);
    return stream.left(lineStart) + body + rest;
}

// --- the file --------------------------------------------------------------------------------

struct Edit {
    qsizetype from, to; // replaced bytes [from, to)
    QByteArray with;
};

qsizetype lastNumberAfter(const QByteArray& pdf, const QByteArray& keyword, qsizetype* at)
{
    const qsizetype k = pdf.lastIndexOf(keyword);
    if (k < 0)
        return -1;
    qsizetype i = k + keyword.size();
    while (i < pdf.size() && (pdf[i] == '\n' || pdf[i] == '\r' || pdf[i] == ' '))
        ++i;
    qsizetype j = i;
    while (j < pdf.size() && pdf[j] >= '0' && pdf[j] <= '9')
        ++j;
    if (at)
        *at = i;
    bool ok = false;
    const qsizetype v = pdf.mid(i, j - i).toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

const QHash<char16_t, char16_t>& sharedGlyphs(const QString& family)
{
    static QHash<QString, QHash<char16_t, char16_t>> tables;
    auto it = tables.find(family);
    if (it == tables.end())
        it = tables.insert(family, buildSharedGlyphs(family));
    return *it;
}

QByteArray fixed(const QByteArray& pdf)
{
    // The cross-reference table: object number → offset, in one or more subsections.
    qsizetype startAt = 0;
    const qsizetype xref = lastNumberAfter(pdf, "startxref", &startAt);
    if (xref <= 0 || xref >= pdf.size() || !pdf.mid(xref).startsWith("xref"))
        return pdf;
    struct Entry {
        qsizetype at; // where the entry's offset is written
        qsizetype offset;
    };
    std::map<int, Entry> objects;
    qsizetype i = xref + 4;
    while (true) {
        while (i < pdf.size() && (pdf[i] == '\n' || pdf[i] == '\r' || pdf[i] == ' '))
            ++i;
        if (pdf.mid(i, 7) == "trailer" || i >= pdf.size())
            break;
        const qsizetype eol = pdf.indexOf('\n', i);
        const QList<QByteArray> head = pdf.mid(i, eol - i).trimmed().split(' ');
        bool ok1 = false, ok2 = false;
        const int first = head.value(0).toInt(&ok1), count = head.value(1).toInt(&ok2);
        if (eol < 0 || head.size() != 2 || !ok1 || !ok2 || eol + 1 + qsizetype(count) * 20 > pdf.size())
            return pdf;
        i = eol + 1;
        for (int k = 0; k < count; ++k, i += 20)
            if (pdf[i + 17] == 'n')
                objects[first + k] = {i, pdf.mid(i, 10).toLongLong()};
    }

    // Each ToUnicode stream of a font the program prints with, rewritten where it names the wrong one
    // of the characters that share a glyph.
    std::vector<Edit> edits;
    QMap<int, QString> maps; // object number → font family
    for (qsizetype at = pdf.indexOf("/ToUnicode "); at >= 0 && at < xref; at = pdf.indexOf("/ToUnicode ", at + 1)) {
        const int n = pdf.mid(at + 11, 12).split(' ').value(0).toInt();
        const qsizetype base = pdf.lastIndexOf("/BaseFont /", at), obj = pdf.lastIndexOf(" obj", at);
        if (base < 0 || base < obj)
            continue;
        qsizetype end = base + 11;
        while (end < pdf.size() && !QByteArray(" \n\r/<>[]").contains(pdf[end]))
            ++end;
        const QString family = familyOfBaseFont(pdf.mid(base + 11, end - base - 11));
        if (!family.isEmpty())
            maps.insert(n, family);
    }
    for (auto m = maps.cbegin(); m != maps.cend(); ++m) {
        const int n = m.key();
        const auto e = objects.find(n);
        if (e == objects.end())
            continue;
        const qsizetype obj = e->second.offset;
        const qsizetype dict = pdf.indexOf("<<", obj), stream = pdf.indexOf("stream", obj);
        if (dict < 0 || stream < 0 || dict > stream)
            continue;
        qsizetype lengthAt = 0;
        const qsizetype length = lastNumberAfter(pdf.left(stream), "/Length", &lengthAt);
        // Only a direct length (Qt writes its maps so) can be trusted here.
        const QByteArray afterLength = pdf.mid(lengthAt, stream - lengthAt).simplified();
        if (length < 0 || lengthAt < dict || afterLength != QByteArray::number(length) + " >>")
            continue;
        qsizetype data = stream + 6;
        if (pdf.mid(data, 2) == "\r\n")
            data += 2;
        else if (pdf[data] == '\n')
            data += 1;
        if (data + length > pdf.size())
            continue;
        const QByteArray map = fixedCMap(pdf.mid(data, length), sharedGlyphs(m.value()));
        if (map.isEmpty())
            continue;
        edits.push_back({dict, data + length, "<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map});
    }
    if (edits.empty())
        return pdf;

    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
    auto shift = [&edits](qsizetype pos) {
        qsizetype d = 0;
        for (const Edit& e : edits)
            if (e.from < pos)
                d += e.with.size() - (e.to - e.from);
        return d;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype from = 0;
    for (const Edit& e : edits) {
        out += pdf.mid(from, e.from - from);
        out += e.with;
        from = e.to;
    }
    out += pdf.mid(from, startAt - from);
    out += QByteArray::number(xref + shift(xref));
    const qsizetype afterNumber = startAt + QByteArray::number(xref).size();
    out += pdf.mid(afterNumber);
    const qsizetype moved = shift(xref);
    for (const auto& object : objects) {
        const Entry& e = object.second;
        out.replace(e.at + moved, 10, QByteArray::number(e.offset + shift(e.offset)).rightJustified(10, '0'));
    }
    return out;
}

bool fixFile(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray out = fixed(pdf);
    if (out == pdf)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
}

void afterPrint(const QPrinter* printer)
{
    if (printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        fixFile(printer->outputFileName());
}

} // namespace PdfText
