#pragma once

// The layout of a grid view (options, bands, columns) as INI text: sections "GridView",
// "Bands", "Bands\i", "Columns", "Columns\i". Document editors keep their line grids in
// it per user, the analyses their saved views, some windows their table views. A layout
// is matched back onto a view: bands by id, columns by name, and a key that is missing
// leaves the view as it is.

#include <QString>
#include <QVector>
#include <optional>

class QIODevice;

namespace kv {

class TMyIniFile;

struct TGridBandState {
    int id = 0;
    QString caption;
    int width = 0;
    bool visible = true;
    int tag = 0;
    int fixedKind = 0; // 0 not fixed, 1 left, 2 right
    int alignHorz = 0; // 0 left, 1 right, 2 centre
    int alignVert = 2; // 0 top, 1 bottom, 2 centre
    bool holdOwnColumnsOnly = false;
    bool moving = true;
    bool sizing = true;
    int bandIndex = -1; // the parent band, -1 at the top
    int colIndex = 0;   // position among its siblings
};

struct TGridColumnState {
    int id = 0;
    QString name;
    QString caption;
    QString alternateCaption;
    int width = 0;
    bool visible = true;
    int tag = 0;
    int alignHorz = 0;
    int alignVert = 2;
    int index = 0;
    int bandIndex = -1;
    int colIndex = 0;
    int lineCount = 1;
    int rowIndex = 0;
    int sortIndex = -1;
    int sortOrder = 0; // 0 none, 1 ascending, 2 descending
    int groupIndex = -1;
};

struct TGridViewState {
    QString name;
    QString className;
    bool banded = false;
    bool dataBound = true;
    bool bandCaptionsIsColumnAlternateCaption = false;
    bool bandHeaderEndEllipsis = false;
    int bandHeaderHeight = 0;
    int bandHeaderLineCount = 1;
    bool bandHeaders = true;
    bool gridMode = false;
    bool cellAutoHeight = false;
    bool cellEndEllipsis = false;
    bool columnAutoWidth = false;
    bool footer = false;
    bool groupByBox = false;
    int groupFooters = 1;   // 0 never, 1 when expanded, 2 always
    int dateGrouping = 0;   // how dates group: 0 as they are … 6 by year
    QString dateFormat;     // days in group rows (empty: the default)
    int dateFilters = 0xff; // the date filters offered, as flags
    QString font;           // the grid's font as text (empty: the program's)
    QString textColor;      // the rows' text colour, "#rrggbb" (empty: the palette's)
    bool navigator = false;
    bool previewVisible = false;
    QString previewColumn; // empty: none
    QVector<TGridBandState> bands;
    QVector<TGridColumnState> columns;

    int bandById(int id) const;
    int columnByName(const QString& name) const;
};

// The section routines: false only without an INI object. Reading leaves whatever has
// no key as it is; bands are matched by id (at their position first), columns by name.
bool WriteGridViewOptions(const TGridViewState& view, TMyIniFile* ini);
bool WriteGridBands(const TGridViewState& view, TMyIniFile* ini);
bool WriteGridColumns(const TGridViewState& view, TMyIniFile* ini);
bool ReadGridViewOptions(TGridViewState& view, const TMyIniFile* ini);
bool ReadGridBands(TGridViewState& view, const TMyIniFile* ini);
bool ReadGridColumns(TGridViewState& view, const TMyIniFile* ini);

// A whole layout into a file (its other sections and keys stay) or a stream (CRLF lines,
// from its current position), and back. False for a missing view or stream, or a file
// that cannot be written; a file that does not exist loads as an empty layout (true,
// nothing changes). A file that is not UTF-8 is read as Windows-1252.
bool SaveGridViewToIni(const TGridViewState* view, const QString& fileName);
bool LoadGridViewFromIni(TGridViewState* view, const QString& fileName);
bool SaveGridViewToStream(const TGridViewState* view, QIODevice* stream);
bool LoadGridViewFromStream(TGridViewState* view, QIODevice* stream);

// A text value as the layout keeps it: a caption with a line break, a backslash-free
// quote pair around it or a leading or trailing blank is written quoted with escapes,
// and read back whole; any other value is written and read as it is.
QString EscapeLayoutValue(const QString& value);
QString UnescapeLayoutValue(const QString& stored);

} // namespace kv
