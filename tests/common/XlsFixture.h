#pragma once

// Small ".xls" files written at test time: one BIFF8 sheet of text, numbers and dates in
// a compound file, as the binary workbook readers meet them.

#include "platform/data/Spreadsheet.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kvtest {

struct XlsCell {
    int row, col;
    kv::SheetCell value;
};

class Biff {
public:
    QByteArray bytes;
    void record(quint16 type, const QByteArray& data) {
        u16(bytes, type);
        u16(bytes, quint16(data.size()));
        bytes += data;
    }
    static void u16(QByteArray& b, quint16 v) {
        char s[2];
        qToLittleEndian(v, s);
        b.append(s, 2);
    }
    static void u32(QByteArray& b, quint32 v) {
        char s[4];
        qToLittleEndian(v, s);
        b.append(s, 4);
    }
    static void f64(QByteArray& b, double v) {
        char s[8];
        std::memcpy(s, &v, 8);
        b.append(s, 8);
    }
    static QByteArray utf16(const QString& s) {
        QByteArray b;
        for (const QChar c : s) u16(b, c.unicode());
        return b;
    }
};

// By the calendar, not by the clock: local time spans count the zone's changes since 1899.
inline double serial(const QDateTime& dt) {
    return QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// `rows` × `columns` is what the sheet declares it spans.
inline QByteArray workbookStream(const QVector<XlsCell>& cells, quint32 rows = 5, quint16 columns = 5) {
    QStringList strings;
    for (const XlsCell& c : cells)
        if (c.value.typeId() == QMetaType::QString && !strings.contains(c.value.toString()))
            strings << c.value.toString();
    auto bof = [](quint16 kind) {
        QByteArray d;
        Biff::u16(d, 0x0600);
        Biff::u16(d, kind);
        Biff::u16(d, 0x0DBB);
        Biff::u16(d, 0x07CC);
        Biff::u32(d, 0);
        Biff::u32(d, 0x06);
        return d;
    };
    Biff g;
    g.record(0x0809, bof(0x0005));
    QByteArray cp;
    Biff::u16(cp, 1200);
    g.record(0x0042, cp);
    // Two cell formats: general (0), and the built-in date format 14 (1), and a date
    // with time, format 22 (2).
    for (quint16 fmt : {0, 14, 22}) {
        QByteArray xf;
        Biff::u16(xf, 0);
        Biff::u16(xf, fmt);
        xf += QByteArray(16, '\0');
        g.record(0x00E0, xf);
    }
    const int boundSheetAt = g.bytes.size();
    QByteArray bs;
    Biff::u32(bs, 0); // the sheet's offset, filled in below
    bs += char(0);
    bs += char(0);
    bs += char(6);
    bs += char(1);
    bs += Biff::utf16(QStringLiteral("Folha1"));
    g.record(0x0085, bs);
    QByteArray sst;
    Biff::u32(sst, strings.size());
    Biff::u32(sst, strings.size());
    for (const QString& s : strings) {
        Biff::u16(sst, quint16(s.size()));
        sst += char(1);
        sst += Biff::utf16(s);
    }
    g.record(0x00FC, sst);
    g.record(0x000A, {});
    const quint32 sheetAt = g.bytes.size();
    qToLittleEndian(sheetAt, g.bytes.data() + boundSheetAt + 4);

    g.record(0x0809, bof(0x0010));
    QByteArray dim;
    Biff::u32(dim, 0);
    Biff::u32(dim, rows);
    Biff::u16(dim, 0);
    Biff::u16(dim, columns);
    Biff::u16(dim, 0);
    g.record(0x0200, dim);
    for (const XlsCell& c : cells) {
        QByteArray d;
        Biff::u16(d, quint16(c.row));
        Biff::u16(d, quint16(c.col));
        switch (c.value.typeId()) {
        case QMetaType::QString:
            Biff::u16(d, 0);
            Biff::u32(d, strings.indexOf(c.value.toString()));
            g.record(0x00FD, d);
            break;
        case QMetaType::QDate:
            Biff::u16(d, 1);
            Biff::f64(d, serial(QDateTime(c.value.toDate(), QTime(0, 0))));
            g.record(0x0203, d);
            break;
        case QMetaType::QDateTime:
            Biff::u16(d, 2);
            Biff::f64(d, serial(c.value.toDateTime()));
            g.record(0x0203, d);
            break;
        default:
            Biff::u16(d, 0);
            Biff::f64(d, c.value.toDouble());
            g.record(0x0203, d);
        }
    }
    g.record(0x000A, {});
    return g.bytes;
}

// Sector 0 the allocation table, sector 1 the directory, then the stream. A stream under
// 4096 bytes is padded to that, to live in sectors; or, `mini`, it lives in the root's
// mini stream in 64-byte pieces, with their table in sector 2.
inline QByteArray compoundFile(QByteArray stream, bool mini = false) {
    const quint32 endOfChain = 0xFFFFFFFE, free = 0xFFFFFFFF, fatSect = 0xFFFFFFFD;
    const quint32 streamSize = mini ? quint32(stream.size()) : std::max<quint32>(4096, stream.size());
    if (!mini) stream.append(QByteArray(streamSize - stream.size(), '\0'));
    const int pieces = (stream.size() + 63) / 64;
    if (mini) stream.append(QByteArray(pieces * 64 - stream.size(), '\0'));
    const int first = mini ? 3 : 2;
    const int sectors = (stream.size() + 511) / 512;
    QByteArray header;
    header += QByteArray::fromHex("D0CF11E0A1B11AE1");
    header += QByteArray(16, '\0');
    Biff::u16(header, 0x003E);
    Biff::u16(header, 0x0003);
    Biff::u16(header, 0xFFFE);
    Biff::u16(header, 9);
    Biff::u16(header, 6);
    header += QByteArray(6, '\0');
    Biff::u32(header, 0);                     // directory sectors (version 3)
    Biff::u32(header, 1);                     // allocation-table sectors
    Biff::u32(header, 1);                     // first directory sector
    Biff::u32(header, 0);                     // transaction
    Biff::u32(header, 4096);                  // mini stream cut-off
    Biff::u32(header, mini ? 2 : endOfChain); // mini table
    Biff::u32(header, mini ? 1 : 0);
    Biff::u32(header, endOfChain); // DIFAT
    Biff::u32(header, 0);
    Biff::u32(header, 0); // the allocation table is sector 0
    for (int i = 1; i < 109; ++i) Biff::u32(header, free);

    QByteArray fat;
    Biff::u32(fat, fatSect);
    Biff::u32(fat, endOfChain);
    if (mini) Biff::u32(fat, endOfChain);
    for (int i = 0; i < sectors; ++i) Biff::u32(fat, i + 1 < sectors ? quint32(first + i + 1) : endOfChain);
    while (fat.size() < 512) Biff::u32(fat, free);
    QByteArray miniFat;
    for (int i = 0; mini && i < pieces; ++i) Biff::u32(miniFat, i + 1 < pieces ? quint32(i + 1) : endOfChain);
    if (mini) miniFat.append(QByteArray(512 - miniFat.size(), '\xFF'));

    auto entry = [](const QString& name, char type, quint32 child, quint32 start, quint32 size) {
        QByteArray e = Biff::utf16(name);
        e.append(QByteArray(64 - e.size(), '\0'));
        Biff::u16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e += type;
        e += char(1);
        Biff::u32(e, 0xFFFFFFFF);
        Biff::u32(e, 0xFFFFFFFF);
        Biff::u32(e, child);
        e += QByteArray(16 + 4 + 16, '\0');
        Biff::u32(e, start);
        Biff::u32(e, size);
        Biff::u32(e, 0);
        return e;
    };
    QByteArray dir;
    dir += entry(QStringLiteral("Root Entry"), 5, 1, mini ? quint32(first) : endOfChain,
                 mini ? quint32(stream.size()) : 0);
    dir += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, mini ? 0 : quint32(first), streamSize);
    dir += entry({}, 0, 0xFFFFFFFF, 0, 0);
    dir += entry({}, 0, 0xFFFFFFFF, 0, 0);

    QByteArray body = stream;
    body.append(QByteArray(sectors * 512 - stream.size(), '\0'));
    return header + fat + dir + miniFat + body;
}

// The cells as a one-sheet ".xls" file ("Folha1"); false when it cannot be written.
inline bool WriteXls(const QString& path, const QVector<XlsCell>& cells) {
    int rows = 1, columns = 1;
    for (const XlsCell& c : cells) {
        rows = std::max(rows, c.row + 1);
        columns = std::max(columns, c.col + 1);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(compoundFile(workbookStream(cells, quint32(rows), quint16(columns)))) > 0;
}

} // namespace kvtest
