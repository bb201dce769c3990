/*
 * Turns RTF bytes into a QTextDocument and a QTextDocument back into RTF bytes. On the way in, a
 * parser keeps a stack of group states and collects paragraphs, runs, pictures, fonts and colours;
 * a second pass then lays these into the document, so a refused text leaves the document as it
 * was. On the way out, the body is composed first, because composing it fills the font and colour
 * tables that must stand before it. Limits on size, nesting, characters and time end a reading
 * with an exception, which the public functions turn into a status with a reason.
 */
#include "platform/report/RichText.h"

#include "platform/data/Cp1252.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kv::report {

namespace {

// Document units are pixels at 96 per inch; RTF counts twips (1/1440 inch).
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxTwips = 31680; // 22 inches, the widest page a word processor takes
// The largest int. Parameters are checked against it while still held in 64 bits, so the later
// cast to int keeps their value; on the negative side one more, -2147483648, is let through.
constexpr qint64 kMaxParameter = 2147483647LL;

// ---------------------------------------------------------------- reading

struct CharState {
    int font = -1; // -1: the document's default font (\deff)
    int fs = 24;   // half-points
    bool bold = false, italic = false, underline = false, strike = false, prot = false;
    int vert = 0; // 1 superscript, 2 subscript
    // Indexes into the colour table. 0 leaves the document's own colour, and an index past the
    // table's end is ignored when the format is made.
    int cf = 0, bg = 0;
    // Decides whether new text joins the last run or starts another, so a field added to this
    // struct also splits runs.
    bool operator==(const CharState&) const = default;
};

// Lengths are twips, as read. The sign and slmult give sl its meaning: 360 with slmult is 360/240,
// one and a half lines; -300 is exactly 20 pixels; 300 without slmult is at least 20 pixels; 0
// leaves the line height alone.
struct ParaState {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    bool bullet = false;
};

// Says what becomes of the bytes met in a group: Text feeds the paragraph, FontTable builds font
// names, ColorTable waits for semicolons, Pict takes hexadecimal digits, and Skip and Pn drop
// them.
enum class Dest { Text, Skip, FontTable, ColorTable, Pict, Pn };

// What an opening brace saves and a closing one restores. A new group starts as a copy of the one
// around it and the copy is thrown away at its end, so in "{\b x} y" only x is bold.
struct Group {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    bool fontEntry = false; // a group of the font table
};

struct Picture {
    enum Kind { Other, Png, Jpeg } kind = Other;
    // The goal sizes are twips and the scales are percentages. picw and pich serve the size limit
    // alone; the size shown comes from the goal, or from the decoded image when there is no goal.
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray data;
    // The first digit of a pair still waiting for its second, or -1. It has to live here because
    // line breaks and chunks may fall between the two digits.
    int nibble = -1;
};

struct Run {
    CharState ch;
    QString text;
    int image = -1; // index of a picture, the run's text then being one object character
};

// One finished or growing paragraph. Its two formats are filled in when it ends, since the words
// that set them may come anywhere before the \par.
struct Para {
    ParaState para;
    CharState mark; // the character format at the paragraph mark
    bool pageBefore = false;
    std::vector<Run> runs;
};

struct FontDef {
    QString name;
    int charset = -1;
};

struct ReadImage {
    QImage image;
    double width = 0, height = 0; // pixels as shown
};

// Thrown to stop a reading at any depth and caught in ReadRtf. The reason is a clause without
// capital or full stop, because RtfStatus::message puts it inside a sentence.
struct Refusal {
    QString reason;
};

// Maps a font's \fcharset to the code page of its bytes. 0 means that the charset settles nothing,
// which also covers -1, the value of a font that declared none.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0; // the document's
    }
}

// Builds the codec's name from the number: 437 gives "IBM437", 1250 gives "windows-1250". A code
// page Qt has no decoder for falls back to Windows-1252, so the text is still shown, if with some
// wrong letters.
QString decodeCodePage(const QByteArray& bytes, int codePage) {
    if (codePage == 1252 || codePage <= 0) return kv::FromCp1252(bytes);
    const QByteArray name = codePage == 10000 ? QByteArray("macintosh")
                            : codePage < 1000 ? "IBM" + QByteArray::number(codePage)
                                              : "windows-" + QByteArray::number(codePage);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) return kv::FromCp1252(bytes);
    return decoder.decode(bytes);
}

// Gives the character a control word stands for, or a null QChar when the word is no character. No
// entry maps to zero, so null is free to mean "not found".
QChar special(const QByteArray& word) {
    static const QHash<QByteArray, char16_t> table = {
        {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"enspace", 0x2002},
        {"emspace", 0x2003}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F},   {"zwbo", 0x200B},      {"zwnbo", 0xFEFF}};
    const auto it = table.find(word);
    return it == table.end() ? QChar() : QChar(*it);
}

// Groups whose content is not shown text. Some are left out because their twin is read instead:
// fldinst against fldrslt, nonshppict against shppict. The pntext and listtext groups hold a
// ready-made bullet, which would double the one the list draws.
bool isSkippedDestination(const QByteArray& w) {
    static const QSet<QByteArray> names = {"stylesheet",
                                           "info",
                                           "listtable",
                                           "listoverridetable",
                                           "header",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footer",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "object",
                                           "pntext",
                                           "listtext",
                                           "fldinst",
                                           "filetbl",
                                           "revtbl",
                                           "rsidtbl",
                                           "generator",
                                           "xmlnstbl",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "footnote",
                                           "annotation",
                                           "pgdsctbl",
                                           "nonshppict",
                                           "txe",
                                           "xe",
                                           "tc",
                                           "bkmkstart",
                                           "bkmkend",
                                           "userprops",
                                           "docvar",
                                           "template",
                                           "shpinst",
                                           "mmathPr",
                                           "pnseclvl",
                                           "atnid",
                                           "atnauthor",
                                           "comment",
                                           "doccomm",
                                           "author",
                                           "operator",
                                           "title",
                                           "subject",
                                           "keywords",
                                           "company",
                                           "buptim",
                                           "creatim",
                                           "printim",
                                           "revtim",
                                           "falt",
                                           "panose",
                                           "fname",
                                           "listpicture",
                                           "wgrffmtfilter",
                                           "ftnsep",
                                           "ftnsepc",
                                           "ftncn",
                                           "aftnsep",
                                           "aftnsepc",
                                           "aftncn",
                                           "private",
                                           "formfield",
                                           "datafield",
                                           "picprop",
                                           "blipuid"};
    return names.contains(w);
}

class Reader {
public:
    Reader(const QByteArray& bytes, const RtfLimits& limits) : m_in(bytes), m_limits(limits) {}

    void run();

    std::vector<Para> paras;
    std::vector<ReadImage> images;
    std::map<int, FontDef> fonts;
    std::vector<QColor> colors; // index 0 is "auto" when the table starts with ";"
    int deff = -1;

private:
    [[noreturn]] void refuse(const QString& reason) { throw Refusal{reason}; }
    Group& top() { return m_stack.back(); }
    void push();
    void pop();
    void controlWord(const QByteArray& word, bool hasParam, qint64 param);
    void controlSymbol(char c);
    void textByte(char c);
    void appendText(const QString& text);
    void flushBytes();
    void endParagraph();
    void endPicture(Picture& p);
    int currentCodePage() const;
    void countChars(qint64 n);

    // Both are references, so the bytes and the limits must outlive the reader.
    const QByteArray& m_in;
    const RtfLimits& m_limits;
    qsizetype m_pos = 0;
    std::vector<Group> m_stack;
    std::vector<Picture> m_pictures; // one per open \pict group, innermost last
    // The stack size at which each picture group was opened, in step with m_pictures. Groups
    // nested in a picture inherit its destination, so the destination alone cannot tell which
    // closing brace ends the picture.
    std::vector<int> m_pictDepth;
    Para m_para;
    QByteArray m_bytes; // text bytes waiting for their code page
    int m_codePage = 1252;
    int m_ucSkip = 0;
    bool m_starNext = false;
    // Set by a \page in the middle of a paragraph; the next paragraph to end takes it and starts a
    // new page.
    bool m_pageNext = false;
    qint64 m_chars = 0;
    // font table entry being read
    int m_fontNum = -1, m_fontCharset = -1;
    QString m_fontName;
    // colour table entry being read
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells an entry with components from an empty one: "\red0\green0\blue0;" is black, a bare ";"
    // is the automatic colour.
    bool m_colorSet = false;
    bool m_done = false;
};

// Pending bytes are flushed before the new group exists, because they must be decoded with the
// font of the group they were written in.
void Reader::push() {
    flushBytes();
    if (int(m_stack.size()) >= m_limits.maxGroupDepth)
        refuse(QStringLiteral("tem mais de %1 grupos encaixados").arg(m_limits.maxGroupDepth));
    // A copy of the enclosing state, not a fresh one. Only fontEntry is reset, so that a group
    // nested in a font entry does not save the font when it closes.
    m_stack.push_back(m_stack.empty() ? Group{} : m_stack.back());
    m_stack.back().fontEntry = false;
    m_ucSkip = 0;
}

// Closes the innermost group. Bytes, picture and font entry are settled while its state is still
// on the stack, since each of them needs its destination or font; the state is dropped last.
void Reader::pop() {
    flushBytes();
    m_ucSkip = 0;
    m_starNext = false;
    Group& g = top();
    if (g.dest == Dest::Pict && !m_pictDepth.empty() && m_pictDepth.back() == int(m_stack.size())) {
        Picture p = std::move(m_pictures.back());
        m_pictures.pop_back();
        m_pictDepth.pop_back();
        endPicture(p);
    }
    // Catches a font whose name was not ended by ";". When the semicolon was there, flushBytes has
    // already stored the font and emptied the name, and this does nothing.
    if (g.dest == Dest::FontTable && g.fontEntry && m_fontNum >= 0 && !m_fontName.trimmed().isEmpty()) {
        fonts[m_fontNum] = {m_fontName.trimmed(), m_fontCharset};
        m_fontName.clear();
        m_fontNum = -1;
    }
    // A text ending in "\par}" has no open run here, so no empty paragraph is added after its last
    // one. Setting m_done also makes run() ignore whatever follows the document's group.
    if (m_stack.size() == 1) {
        // The document's group closes: a paragraph left open is its last one.
        if (!m_para.runs.empty()) endParagraph();
        m_stack.pop_back();
        m_done = true;
        return;
    }
    m_stack.pop_back();
}

// The font's charset wins over the document's code page. With \ansicpg1252 and a font of charset
// 204, byte E0 is read through code page 1251 and gives a Cyrillic letter.
int Reader::currentCodePage() const {
    if (m_stack.empty()) return m_codePage;
    const int f = m_stack.back().ch.font >= 0 ? m_stack.back().ch.font : deff;
    const auto it = fonts.find(f);
    if (it != fonts.end()) {
        if (it->second.charset == 2) return 1252; // symbol fonts: the bytes are glyph numbers
        const int cp = codePageOfCharset(it->second.charset);
        if (cp) return cp;
    }
    return m_codePage;
}

// Paragraph ends and pictures count one each besides the text itself, so a long series of empty
// paragraphs also runs into the limit.
void Reader::countChars(qint64 n) {
    m_chars += n;
    if (m_chars > m_limits.maxCharacters)
        refuse(QStringLiteral("tem mais de %1 caracteres").arg(m_limits.maxCharacters));
}

// Decodes the bytes gathered so far with the font in force now. It therefore has to run before
// anything that changes the font, the group or the paragraph; run too late, it would apply the new
// format to the old text. Gathering bytes first also lets a character of two bytes, such as
// "\'82\'a0" in code page 932, reach the decoder whole.
void Reader::flushBytes() {
    if (m_bytes.isEmpty()) return;
    // The buffer is emptied before the bytes are used, so a flush reached again from further down
    // finds nothing to add twice.
    const QByteArray bytes = std::exchange(m_bytes, {});
    if (m_stack.empty()) return;
    switch (top().dest) {
    case Dest::Text:
        appendText(decodeCodePage(bytes, currentCodePage()));
        break;
    case Dest::FontTable: {
        // Font names go through Windows-1252 whatever the charset of their font. A semicolon
        // stores the entry under the number last given by \f, and a name stops growing at 256
        // characters.
        const QString s = kv::FromCp1252(bytes);
        for (QChar c : s) {
            if (c == QLatin1Char(';')) {
                if (m_fontNum >= 0 && !m_fontName.trimmed().isEmpty())
                    fonts[m_fontNum] = {m_fontName.trimmed(), m_fontCharset};
                m_fontName.clear();
            } else if (m_fontName.size() < 256) {
                m_fontName += c;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Adds text to the open paragraph and drops it when the group is not shown. Text of the same
// format extends the last run; a picture's run is never extended, as its text must stay one object
// character.
void Reader::appendText(const QString& text) {
    if (text.isEmpty() || top().dest != Dest::Text) return;
    countChars(text.size());
    const CharState& ch = top().ch;
    if (!m_para.runs.empty() && m_para.runs.back().image < 0 && m_para.runs.back().ch == ch)
        m_para.runs.back().text += text;
    else
        m_para.runs.push_back(Run{ch, text, -1});
}

// The paragraph takes the format in force at its end, not at its start. The flush comes first so
// that the last bytes land in this paragraph and not in the next.
void Reader::endParagraph() {
    flushBytes();
    m_ucSkip = 0; // a fallback never runs into the next paragraph
    m_para.para = m_stack.empty() ? ParaState{} : top().para;
    m_para.mark = m_stack.empty() ? CharState{} : top().ch;
    if (m_pageNext) {
        m_para.pageBefore = true;
        m_pageNext = false;
    }
    paras.push_back(std::move(m_para));
    m_para = Para{};
    countChars(1);
}

void Reader::textByte(char c) {
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (top().dest) {
    case Dest::Text:
    case Dest::FontTable:
        m_bytes.append(c);
        break;
    case Dest::ColorTable:
        if (c == ';') {
            // An invalid colour marks an automatic entry. It is still stored, because \cf2 counts
            // places in the table and leaving one out would shift all that follow.
            colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        break;
    case Dest::Pict: {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        // Blanks and other characters between digits are passed over, so the data may be broken
        // into lines at any point.
        if (v < 0 || m_pictures.empty()) break;
        Picture& p = m_pictures.back();
        if (p.nibble < 0) {
            p.nibble = v;
        } else {
            // The limit is tested before the byte is added, so the buffer never grows past it by
            // way of digits. For the digits "4" and "F" the byte is 4 * 16 + 15 = 79.
            if (p.data.size() >= m_limits.maxPictureBytes)
                refuse(
                    QStringLiteral("tem uma imagem com mais de %1 MB").arg(m_limits.maxPictureBytes >> 20));
            p.data.append(char(p.nibble * 16 + v));
            p.nibble = -1;
        }
        break;
    }
    default:
        break;
    }
}

// Turns a closed picture group into a run of the open paragraph: one object character that points
// into images, or a text mark when there is nothing Qt can decode. It is called while the
// picture's group is still on the stack, which is why the surrounding group is the one before the
// last.
void Reader::endPicture(Picture& p) {
    const auto tooLarge = [&] {
        refuse(QStringLiteral("tem uma imagem com mais de %1 × %2 pixels")
                   .arg(m_limits.maxPictureSide)
                   .arg(m_limits.maxPictureSide));
    };
    if (p.kind != Picture::Other && (p.picw > m_limits.maxPictureSide || p.pich > m_limits.maxPictureSide))
        tooLarge();
    // Only the enclosing text gets the picture; a picture of a skipped part is dropped.
    if (m_stack.size() < 2 || m_stack[m_stack.size() - 2].dest != Dest::Text) return;
    QImage image;
    if (p.kind != Picture::Other) {
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, p.kind == Picture::Png ? "png" : "jpeg");
        // The size comes from the image's header, before any pixel is decoded, so a small file
        // that declares a huge picture is refused without allocating it.
        const QSize size = reader.size();
        if (size.width() > m_limits.maxPictureSide || size.height() > m_limits.maxPictureSide) tooLarge();
        if (size.isValid()) image = reader.read();
    }
    // The picture takes the character format of the text around it, not what was set inside its
    // own group.
    const CharState ch = m_stack[m_stack.size() - 2].ch;
    if (image.isNull()) {
        // Pictures of other kinds (metafiles, bitmaps) are not shown: a mark keeps their place.
        const QString mark = QStringLiteral("[imagem]");
        countChars(mark.size());
        m_para.runs.push_back(Run{ch, mark, -1});
        return;
    }
    ReadImage r;
    r.image = image;
    const double sx = std::clamp(p.scalex, 1, 1000) / 100.0, sy = std::clamp(p.scaley, 1, 1000) / 100.0;
    // A goal of 1440 twips is 96 pixels; with a scale of 50 it is shown 48 wide. The scale applies
    // in the same way when the goal is missing and the image's own width is used.
    r.width = (p.goalw > 0 ? p.goalw / kTwipsPerPixel : image.width()) * sx;
    r.height = (p.goalh > 0 ? p.goalh / kTwipsPerPixel : image.height()) * sy;
    images.push_back(std::move(r));
    countChars(1);
    m_para.runs.push_back(Run{ch, QString(QChar::ObjectReplacementCharacter), int(images.size()) - 1});
}

void Reader::controlSymbol(char c) {
    switch (c) {
    case '\\':
    // Escaped braces and backslashes are ordinary text bytes: they count as fallback characters
    // and are decoded together with their neighbours.
    case '{':
    case '}':
        textByte(c);
        return;
    case '*':
        // Only remembered here; the next control word takes it and decides whether the group is an
        // unknown destination.
        m_starNext = true;
        return;
    case '~':
        // The bytes before this character must enter the paragraph first, or the order of the text
        // would change. A pending fallback then swallows the character instead of showing it.
        flushBytes();
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        appendText(QString(QChar(0x00A0)));
        return;
    case '_':
        flushBytes();
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        appendText(QString(QChar(0x2011)));
        return;
    // A backslash at the end of a line means the same as \par. A bare line break has no meaning
    // and is skipped in run().
    case '\n':
    case '\r':
        flushBytes();
        if (top().dest == Dest::Text) endParagraph();
        return;
    case '\t':
        flushBytes();
        appendText(QStringLiteral("\t"));
        return;
    default:
        return; // \- (optional hyphen), \| \: and the like show nothing
    }
}

// Applies one control word to the innermost group. The group's destination is looked at first,
// because the same word differs by place: \f names an entry within the font table and picks a font
// in the text. After that come destinations, breaks and characters, and last the formats, which
// first flush the text written under the old format.
void Reader::controlWord(const QByteArray& w, bool hasParam, qint64 param) {
    // The mark holds for this word alone, so it is taken and cleared even when the word turns out
    // to be skipped.
    const bool star = std::exchange(m_starNext, false);
    Group& g = top();
    const int p = int(param);
    const auto twips = [&](int v) { return std::clamp(v, -kMaxTwips, kMaxTwips); };

    // Words that only mean something inside their destination.
    if (g.dest == Dest::Skip) return;
    if (g.dest == Dest::Pn) {
        // The paragraph that holds the numbering group is bulleted.
        if (w == "pnlvlblt" && m_stack.size() >= 2) {
            // The numbering group is about to close and its state with it, so the flag is set on
            // the enclosing group too, where it lasts until \pard.
            m_stack[m_stack.size() - 2].para.bullet = true;
            g.para.bullet = true;
        }
        return;
    }
    if (g.dest == Dest::FontTable) {
        if (w == "f") {
            flushBytes();
            // Marks this group as the owner of the entry, so that its closing brace can store a
            // font without a semicolon.
            g.fontEntry = true;
            m_fontNum = std::max(0, p);
            m_fontCharset = -1;
            m_fontName.clear();
        } else if (w == "fcharset") {
            m_fontCharset = p;
        } else if (star || isSkippedDestination(w)) {
            g.dest = Dest::Skip;
        }
        return;
    }
    if (g.dest == Dest::ColorTable) {
        if (w == "red")
            m_red = std::clamp(p, 0, 255), m_colorSet = true;
        else if (w == "green")
            m_green = std::clamp(p, 0, 255), m_colorSet = true;
        else if (w == "blue")
            m_blue = std::clamp(p, 0, 255), m_colorSet = true;
        else if (star)
            g.dest = Dest::Skip;
        return;
    }
    if (g.dest == Dest::Pict) {
        if (m_pictures.empty()) return;
        Picture& pic = m_pictures.back();
        if (w == "pngblip")
            pic.kind = Picture::Png;
        else if (w == "jpegblip")
            pic.kind = Picture::Jpeg;
        else if (w == "emfblip" || w == "wmetafile" || w == "dibitmap" || w == "wbitmap" || w == "macpict" ||
                 w == "pmmetafile")
            pic.kind = Picture::Other;
        else if (w == "picw")
            pic.picw = p;
        else if (w == "pich")
            pic.pich = p;
        else if (w == "picwgoal")
            pic.goalw = std::clamp(p, 0, kMaxTwips);
        else if (w == "pichgoal")
            pic.goalh = std::clamp(p, 0, kMaxTwips);
        else if (w == "picscalex")
            pic.scalex = p;
        else if (w == "picscaley")
            pic.scaley = p;
        else if (star || isSkippedDestination(w))
            g.dest = Dest::Skip;
        return;
    }

    // Destinations.
    if (w == "fonttbl") {
        flushBytes();
        g.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        flushBytes();
        g.dest = Dest::ColorTable;
        // A second colour table replaces the first instead of adding to it, so indexes count from
        // the start of the latest one.
        colors.clear();
        return;
    }
    if (w == "pict") {
        flushBytes();
        g.dest = Dest::Pict;
        m_pictures.push_back(Picture{});
        // Pushed together with the picture; pop() removes both when the stack is back at this
        // size.
        m_pictDepth.push_back(int(m_stack.size()));
        return;
    }
    if (w == "pn") {
        flushBytes();
        g.dest = Dest::Pn;
        return;
    }
    // These only wrap shown content, so the group stays text. Returning here also keeps the star
    // of "{\*\shppict" from turning the group into a skipped one.
    if (w == "field" || w == "fldrslt" || w == "shppict" || w == "upr" || w == "ud") return;
    if (isSkippedDestination(w)) {
        flushBytes();
        g.dest = Dest::Skip;
        return;
    }

    // Text and breaks.
    if (w == "par" || w == "sect") {
        endParagraph();
        return;
    }
    if (w == "page") {
        flushBytes();
        // With nothing in the paragraph yet, the break belongs before this one. Otherwise the
        // paragraph is cut here and the break goes to the one that follows.
        if (m_para.runs.empty()) {
            m_para.pageBefore = true;
        } else {
            endParagraph();
            m_pageNext = true;
        }
        return;
    }
    if (w == "line") {
        flushBytes();
        appendText(QString(QChar::LineSeparator));
        return;
    }
    if (w == "tab" || w == "cell" || w == "nestcell") {
        flushBytes();
        appendText(QStringLiteral("\t"));
        return;
    }
    if (w == "row" || w == "nestrow") {
        flushBytes();
        // A row is a paragraph of its cells, separated by tabs.
        if (!m_para.runs.empty() && m_para.runs.back().image < 0 && m_para.runs.back().text.endsWith(u'\t')) {
            // Each cell ends with a tab, the last one too: "A\cell B\cell\row" has gathered "A",
            // tab, "B", tab, and loses the final tab. A run left empty by this is removed.
            m_para.runs.back().text.chop(1);
            if (m_para.runs.back().text.isEmpty()) m_para.runs.pop_back();
        }
        endParagraph();
        return;
    }
    if (w == "u") {
        flushBytes();
        int v = p;
        if (v < 0) v += 65536;
        if (v >= 0 && v <= 0xFFFF) {
            if (m_ucSkip > 0)
                --m_ucSkip;
            else
                appendText(QString(QChar(char16_t(v))));
        }
        m_ucSkip = g.uc;
        return;
    }
    if (w == "uc") {
        // The cap keeps a large count from swallowing the text that follows the character.
        g.uc = std::clamp(p, 0, 10);
        return;
    }
    if (const QChar s = special(w); !s.isNull()) {
        flushBytes();
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        appendText(QString(s));
        return;
    }

    // Every other word ends a run of text.
    flushBytes();
    if (m_ucSkip > 0) --m_ucSkip; // a control word stands for one character of the fallback
    // Document.
    if (w == "ansicpg") {
        m_codePage = std::clamp(p, 0, 65535);
        return;
    }
    if (w == "ansi") {
        m_codePage = 1252;
        return;
    }
    if (w == "mac") {
        m_codePage = 10000;
        return;
    }
    if (w == "pc") {
        m_codePage = 437;
        return;
    }
    if (w == "pca") {
        m_codePage = 850;
        return;
    }
    if (w == "deff") {
        deff = std::max(0, p);
        return;
    }

    // Characters.
    CharState& ch = g.ch;
    // "\b" and "\b1" switch on, "\b0" switches off.
    const bool on = !hasParam || param != 0;
    if (w == "plain") {
        // Back to the default font at 12 points, with no colours; protection ends here as well.
        ch = CharState{};
        return;
    }
    if (w == "f") {
        ch.font = std::max(0, p);
        return;
    }
    if (w == "fs") {
        ch.fs = std::clamp(hasParam ? p : 24, 2, 3276);
        return;
    }
    if (w == "b") {
        ch.bold = on;
        return;
    }
    if (w == "i") {
        ch.italic = on;
        return;
    }
    if (w == "ul" || w == "uld" || w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "uldb" ||
        w == "ulhwave" || w == "ulldash" || w == "ulth" || w == "ulw" || w == "ulwave") {
        ch.underline = on;
        return;
    }
    if (w == "ulnone") {
        ch.underline = false;
        return;
    }
    if (w == "strike" || w == "striked") {
        ch.strike = on;
        return;
    }
    if (w == "super") {
        ch.vert = on ? 1 : 0;
        return;
    }
    if (w == "sub") {
        ch.vert = on ? 2 : 0;
        return;
    }
    if (w == "nosupersub") {
        ch.vert = 0;
        return;
    }
    if (w == "cf") {
        ch.cf = std::max(0, p);
        return;
    }
    if (w == "highlight" || w == "cb" || w == "chcbpat") {
        ch.bg = std::max(0, p);
        return;
    }
    if (w == "protect") {
        ch.prot = on;
        return;
    }

    // Paragraphs.
    ParaState& para = g.para;
    if (w == "pard") {
        // Also clears the bullet, so a list lasts until the next \pard that does not ask for it
        // again.
        para = ParaState{};
        return;
    }
    if (w == "ql") {
        para.align = 0;
        return;
    }
    if (w == "qr") {
        para.align = 1;
        return;
    }
    if (w == "qc") {
        para.align = 2;
        return;
    }
    if (w == "qj") {
        para.align = 3;
        return;
    }
    if (w == "li" || w == "lin") {
        para.li = twips(p);
        return;
    }
    if (w == "ri" || w == "rin") {
        para.ri = twips(p);
        return;
    }
    if (w == "fi") {
        para.fi = twips(p);
        return;
    }
    if (w == "sb") {
        para.sb = std::clamp(p, 0, kMaxTwips);
        return;
    }
    if (w == "sa") {
        para.sa = std::clamp(p, 0, kMaxTwips);
        return;
    }
    if (w == "sl") {
        para.sl = twips(p);
        return;
    }
    if (w == "slmult") {
        para.slmult = on;
        return;
    }
    if (w == "ls") {
        // The list table is skipped, so the kind of list is not known here: numbered lists are
        // shown with bullets too.
        para.bullet = true;
        return;
    }

    // Anything else under "\*" is a destination we do not know: skipped whole.
    if (star) g.dest = Dest::Skip;
}

// Splits the input into braces, escapes, control words and plain bytes and hands each to its
// method. The stack is empty before the first brace and after the last, which is why bytes outside
// a group are passed over before top() is used.
void Reader::run() {
    if (m_in.size() > m_limits.maxInputBytes)
        refuse(QStringLiteral("tem mais de %1 MB").arg(m_limits.maxInputBytes >> 20));
    QElapsedTimer clock;
    clock.start();
    const qsizetype n = m_in.size();
    m_pos = 0;
    while (m_pos < n && m_in[m_pos] != '{') ++m_pos; // blanks before the document
    quint32 steps = 0;
    while (m_pos < n && !m_done) {
        // The clock is read once in 4096 steps, as asking it for each byte would slow the reading
        // down.
        if ((++steps & 0xFFF) == 0 && clock.elapsed() > m_limits.maxMilliseconds)
            refuse(QStringLiteral("a leitura passou de %1 segundos").arg(m_limits.maxMilliseconds / 1000));
        const char c = m_in[m_pos];
        if (c == '{') {
            ++m_pos;
            push();
            continue;
        }
        if (c == '}') {
            ++m_pos;
            if (!m_stack.empty()) pop();
            continue;
        }
        if (m_stack.empty()) {
            ++m_pos; // outside the document's group (cannot happen before its start)
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        if (c != '\\') {
            ++m_pos;
            textByte(c);
            continue;
        }
        // A control word, a control symbol or a hexadecimal byte.
        ++m_pos;
        if (m_pos >= n) break;
        const char d = m_in[m_pos];
        const bool letter = (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z');
        if (!letter) {
            ++m_pos;
            if (d == '\'') {
                int v = 0, digits = 0;
                while (digits < 2 && m_pos < n) {
                    const char h = m_in[m_pos];
                    int x = -1;
                    if (h >= '0' && h <= '9')
                        x = h - '0';
                    else if (h >= 'a' && h <= 'f')
                        x = h - 'a' + 10;
                    else if (h >= 'A' && h <= 'F')
                        x = h - 'A' + 10;
                    if (x < 0) break;
                    v = v * 16 + x;
                    ++digits;
                    ++m_pos;
                }
                // "\'" takes exactly two hexadecimal digits; anything else is no byte, and
                // reading on would lose the text that follows.
                if (digits < 2)
                    refuse(QStringLiteral("tem um carácter \\' sem os seus dois dígitos hexadecimais"));
                // Both destinations give plain characters a meaning of their own: \'3b is a
                // semicolon and would end a colour, and \'41 is the letter A and would pass for a
                // digit of the picture.
                if (top().dest == Dest::ColorTable || top().dest == Dest::Pict) continue;
                // A zero byte is no character (it would end the text where it is shown).
                if (v == 0) continue;
                textByte(char(v));
            } else {
                controlSymbol(d);
            }
            continue;
        }
        const qsizetype start = m_pos;
        while (m_pos < n &&
               ((m_in[m_pos] >= 'a' && m_in[m_pos] <= 'z') || (m_in[m_pos] >= 'A' && m_in[m_pos] <= 'Z'))) {
            ++m_pos;
            if (m_pos - start > m_limits.maxWordLetters)
                refuse(QStringLiteral("tem uma palavra de controlo com mais de %1 letras")
                           .arg(m_limits.maxWordLetters));
        }
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false, negative = false;
        qint64 param = 0;
        if (m_pos < n && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        while (m_pos < n && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
            hasParam = true;
            param = param * 10 + (m_in[m_pos] - '0');
            // Tested after each digit, so param stays near 2^31 and the next multiplication by ten
            // cannot overflow 64 bits. The exact bound depends on the sign and is checked after
            // the loop.
            if (param > kMaxParameter + 1) refuse(QStringLiteral("tem um parâmetro fora dos limites"));
            ++m_pos;
        }
        if (negative) param = -param;
        if (param > kMaxParameter || param < -kMaxParameter - 1)
            refuse(QStringLiteral("tem um parâmetro fora dos limites"));
        // One space after a control word ends it and is not text; a second one is. For \bin the
        // space must be gone before the bytes are counted.
        if (m_pos < n && m_in[m_pos] == ' ') ++m_pos;
        if (word == "bin") {
            flushBytes();
            // Checked before use, so the position never moves past the end of the input.
            if (param < 0 || param > n - m_pos)
                refuse(QStringLiteral("tem dados binários (\\bin) além do fim do texto"));
            if (top().dest == Dest::Pict && !m_pictures.empty()) {
                if (param > m_limits.maxPictureBytes)
                    refuse(QStringLiteral("tem uma imagem com mais de %1 MB")
                               .arg(m_limits.maxPictureBytes >> 20));
                m_pictures.back().data.append(m_in.mid(m_pos, param));
            }
            // Raw bytes are jumped over in one step, whether kept or not: a brace or backslash
            // among them would otherwise be read as markup.
            m_pos += param;
            continue;
        }
        controlWord(word, hasParam, param);
    }
    // The document's group never closed, so the text was cut short. It is refused whole instead of
    // being shown in part.
    if (!m_done) refuse(QStringLiteral("um grupo não foi fechado"));
}

// Turns the state of a run into Qt's format once the fonts and colours are all known. A font
// number missing from the table sets no family, which leaves the document's default font.
QTextCharFormat charFormat(const CharState& ch, const Reader& r) {
    QTextCharFormat f;
    const int font = ch.font >= 0 ? ch.font : r.deff;
    if (const auto it = r.fonts.find(font); it != r.fonts.end())
        f.setFontFamilies(QStringList{it->second.name});
    f.setFontPointSize(ch.fs / 2.0);
    f.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(ch.italic);
    f.setFontUnderline(ch.underline);
    f.setFontStrikeOut(ch.strike);
    f.setVerticalAlignment(ch.vert == 1   ? QTextCharFormat::AlignSuperScript
                           : ch.vert == 2 ? QTextCharFormat::AlignSubScript
                                          : QTextCharFormat::AlignNormal);
    // Index 0 is left unset so that the text follows the document's colour; the same goes for
    // automatic entries and for indexes outside the table.
    if (ch.cf > 0 && ch.cf < int(r.colors.size()) && r.colors[ch.cf].isValid())
        f.setForeground(r.colors[ch.cf]);
    if (ch.bg > 0 && ch.bg < int(r.colors.size()) && r.colors[ch.bg].isValid())
        f.setBackground(r.colors[ch.bg]);
    if (ch.prot) f.setProperty(kRtfProtectedProperty, true);
    return f;
}

// Turns the twips of a paragraph into pixels: \li720 gives a left margin of 48. Line height has
// three forms, told apart by the sign of sl and by slmult.
QTextBlockFormat blockFormat(const Para& p) {
    QTextBlockFormat f;
    const ParaState& s = p.para;
    f.setAlignment(s.align == 1   ? Qt::AlignRight
                   : s.align == 2 ? Qt::AlignHCenter
                   : s.align == 3 ? Qt::AlignJustify
                                  : Qt::AlignLeft);
    f.setLeftMargin(s.li / kTwipsPerPixel);
    f.setRightMargin(s.ri / kTwipsPerPixel);
    f.setTextIndent(s.fi / kTwipsPerPixel);
    f.setTopMargin(s.sb / kTwipsPerPixel);
    f.setBottomMargin(s.sa / kTwipsPerPixel);
    if (s.sl != 0) {
        if (s.slmult && s.sl > 0)
            f.setLineHeight(s.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (s.sl < 0)
            f.setLineHeight(-s.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(s.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    if (p.pageBefore) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

// Names a picture by its pixels, so one that appears many times is kept as a single resource. The
// dimensions are added because the same bytes may form images of different shapes.
QString imageName(const QImage& image) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    h.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
    return QStringLiteral("rtf-image-") + QString::fromLatin1(h.result().toHex());
}

// Replaces the document's content with what the reader collected. It is called only after a
// complete reading, so it has no failure to report.
void build(const Reader& r, QTextDocument& doc) {
    doc.clear();
    QTextCursor c(&doc);
    c.beginEditBlock();
    QTextList* list = nullptr;
    bool first = true;
    for (const Para& p : r.paras) {
        const QTextBlockFormat bf = blockFormat(p);
        const QTextCharFormat mark = charFormat(p.mark, r);
        if (first) {
            // A cleared document still has one empty block. The first paragraph takes that block
            // over; inserting one instead would leave a blank line at the top.
            c.setBlockFormat(bf);
            c.setBlockCharFormat(mark);
            first = false;
        } else {
            c.insertBlock(bf, mark);
        }
        for (const Run& run : p.runs) {
            const QTextCharFormat cf = charFormat(run.ch, r);
            if (run.image >= 0) {
                const ReadImage& img = r.images[size_t(run.image)];
                QTextImageFormat f;
                f.merge(cf);
                const QString name = imageName(img.image);
                // The document finds a picture by name, so the image is registered before the text
                // that refers to it is inserted.
                doc.addResource(QTextDocument::ImageResource, QUrl(name), img.image);
                f.setName(name);
                f.setWidth(img.width);
                f.setHeight(img.height);
                c.insertImage(f);
            } else {
                c.insertText(run.text, cf);
            }
        }
        if (p.para.bullet) {
            if (list) {
                list->add(c.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                lf.setIndent(1);
                list = c.createList(lf); // joins the list; the paragraph keeps its own indents
            }
        } else {
            // A paragraph without a bullet ends the list, and the next one with a bullet starts
            // another.
            list = nullptr;
        }
    }
    c.endEditBlock();
}

// ---------------------------------------------------------------- writing

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : m_doc(doc) {}
    QByteArray run();

private:
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    QByteArray charProps(const QTextCharFormat& f);
    QByteArray paraProps(const QTextBlock& block);
    void text(QByteArray& out, const QString& s);
    void picture(QByteArray& out, const QTextImageFormat& f);
    QFont resolved(const QTextCharFormat& f) const;

    const QTextDocument& m_doc;
    // Filled while the body is written, in order of first use; a font's place here is its number
    // in the text.
    QStringList m_fonts;
    QList<QColor> m_colors;
};

// Completes the fragment's font with the document's default one, for fragments that set only part
// of it.
QFont Writer::resolved(const QTextCharFormat& f) const {
    return f.font().resolve(m_doc.defaultFont());
}

int Writer::fontIndex(const QString& family) {
    int i = int(m_fonts.indexOf(family));
    if (i < 0) {
        m_fonts.append(family);
        i = int(m_fonts.size()) - 1;
    }
    return i;
}

int Writer::colorIndex(const QColor& color) {
    // Transparency is dropped before the search, as RTF has none; otherwise two equal colours in
    // the result could take two entries.
    const QColor rgb = QColor(color.rgb());
    int i = int(m_colors.indexOf(rgb));
    if (i < 0) {
        m_colors.append(rgb);
        i = int(m_colors.size()) - 1;
    }
    return i + 1; // 0 is "auto"
}

// Writes the whole character format of a fragment. It opens with \plain, so nothing carries over
// from the fragment before and only what is switched on needs a word. The closing space ends the
// last control word, and a reader takes it for part of that word.
QByteArray Writer::charProps(const QTextCharFormat& f) {
    const QFont font = resolved(f);
    QString family = font.families().isEmpty() ? font.family() : font.families().first();
    if (family.isEmpty()) family = QStringLiteral("Tahoma");
    double pt =
        f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : m_doc.defaultFont().pointSizeF();
    // A default font sized in pixels reports -1 points, which would otherwise end up as the
    // smallest size. Sizes are written in half points: 10.5 becomes \fs21.
    if (pt <= 0) pt = 9;
    QByteArray out = "\\plain\\f" + QByteArray::number(fontIndex(family)) + "\\fs" +
                     QByteArray::number(std::clamp(qRound(pt * 2), 2, 3276));
    if (f.fontWeight() > QFont::Medium) out += "\\b";
    if (f.fontItalic()) out += "\\i";
    if (f.fontUnderline()) out += "\\ul";
    if (f.fontStrikeOut()) out += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        out += "\\highlight" + QByteArray::number(colorIndex(f.background().color()));
    if (f.property(kRtfProtectedProperty).toBool()) out += "\\protect";
    out += ' ';
    return out;
}

// Writes the paragraph's format from a clean \pard, so nothing is inherited from the paragraph
// before. The order matters for the bullet and the page break, which have to follow the reset.
QByteArray Writer::paraProps(const QTextBlock& block) {
    const QTextBlockFormat f = block.blockFormat();
    QByteArray out = "\\pard";
    // Declares the paragraph bulleted; 95 is the bullet in Windows-1252. Our own reader takes the
    // bullet from this group.
    if (block.textList()) out += "{\\*\\pn\\pnlvlblt{\\pntxtb\\'95}}";
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        out += "\\qr";
    else if (a & Qt::AlignHCenter)
        out += "\\qc";
    else if (a & Qt::AlignJustify)
        out += "\\qj";
    else
        out += "\\ql";
    const auto tw = [](double px) {
        return QByteArray::number(std::clamp(qRound(px * kTwipsPerPixel), -kMaxTwips, kMaxTwips));
    };
    if (f.leftMargin() != 0) out += "\\li" + tw(f.leftMargin());
    if (f.rightMargin() != 0) out += "\\ri" + tw(f.rightMargin());
    if (f.textIndent() != 0) out += "\\fi" + tw(f.textIndent());
    if (f.topMargin() != 0) out += "\\sb" + tw(f.topMargin());
    if (f.bottomMargin() != 0) out += "\\sa" + tw(f.bottomMargin());
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // The inverse of blockFormat: 150 percent gives 360. The lower bound of 1 keeps a tiny
        // height from becoming \sl0, which would be read back as no height at all.
        out += "\\sl" + QByteArray::number(std::clamp(qRound(f.lineHeight() * 240.0 / 100.0), 1, kMaxTwips)) +
               "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        out += "\\sl-" +
               QByteArray::number(std::clamp(qRound(f.lineHeight() * kTwipsPerPixel), 1, kMaxTwips)) +
               "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        out += "\\sl" +
               QByteArray::number(std::clamp(qRound(f.lineHeight() * kTwipsPerPixel), 1, kMaxTwips)) +
               "\\slmult0";
        break;
    default:
        break;
    }
    out += ' ';
    // Placed before any text, so that the reader finds the paragraph still empty and puts the
    // break in front of it, without splitting it.
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out += "\\page ";
    // The bullet as plain text, for programs that do not know the numbering group; those that do,
    // our reader among them, skip it.
    if (block.textList()) out += "{\\pntext\\'95\\tab}";
    return out;
}

// Escapes text so that the result is pure ASCII. It also writes the font names in the header.
void Writer::text(QByteArray& out, const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == 0x2028 || c == u'\n') {
            out += "\\line ";
        } else if (c == 0x00A0) {
            out += "\\~";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c < 0x20) {
            // control characters have no place in the text
        } else if (const int b = kv::Cp1252Byte(c); b >= 0x80) {
            // A character of the upper half of Windows-1252 becomes its byte, such as \'e9 for é,
            // which agrees with the \ansicpg1252 of the header.
            out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(c > 32767 ? int(c) - 65536 : int(c)) + '?';
        }
    }
}

// Writes a picture as PNG whatever it was loaded from. When the document has no image under the
// name, nothing is written and the text goes on without it.
void Writer::picture(QByteArray& out, const QTextImageFormat& f) {
    const QVariant v = m_doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image;
    if (v.canConvert<QImage>()) image = v.value<QImage>();
    // A resource may also be held as the bytes of an image file, which have to be decoded first.
    if (image.isNull() && v.typeId() == QMetaType::QByteArray) image.loadFromData(v.toByteArray());
    if (image.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The size shown may differ from the image's own, so it goes into the goal: 96 pixels become
    // 1440 twips. Without a size in the format, the image's pixels are used.
    const double w = f.width() > 0 ? f.width() : image.width();
    const double h = f.height() > 0 ? f.height() : image.height();
    out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
           QByteArray::number(image.height()) + "\\picwgoal" +
           QByteArray::number(qRound(w * kTwipsPerPixel)) + "\\pichgoal" +
           QByteArray::number(qRound(h * kTwipsPerPixel)) + "\n";
    const QByteArray hex = png.toHex();
    // 128 digits are 64 bytes a line; the line breaks are no part of the data.
    for (qsizetype i = 0; i < hex.size(); i += 128) out += hex.mid(i, 128) + '\n';
    out += '}';
}

// Writes the paragraphs into a separate body first. Only then are the font and colour tables
// complete, and the header that carries them can be put in front.
QByteArray Writer::run() {
    QByteArray body;
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        body += paraProps(b);
        bool any = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat cf = frag.charFormat();
            body += charProps(cf);
            any = true;
            if (cf.isImageFormat()) {
                // Qt may join neighbouring pictures of the same format into one fragment, so a
                // picture is written for each object character and not once for the fragment.
                for (QChar ch : frag.text())
                    if (ch == QChar::ObjectReplacementCharacter) picture(body, cf.toImageFormat());
            } else {
                text(body, frag.text());
            }
        }
        // An empty paragraph has no fragments; its own format is written so that its font, and
        // with it the height of the blank line, is kept.
        if (!any) body += charProps(b.charFormat());
        body += "\\par\n";
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    // \deff0 in the header points at entry 0, so the table must not be empty, even for a document
    // without blocks.
    if (m_fonts.isEmpty()) m_fonts.append(QStringLiteral("Tahoma"));
    for (int i = 0; i < m_fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        text(out, m_fonts[i]);
        out += ";}";
    }
    // The first entry is left empty as the automatic colour, which is why colorIndex counts from
    // 1.
    out += "}\n{\\colortbl ;";
    for (const QColor& c : m_colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

} // namespace

QString RtfStatus::message() const {
    return ok ? QString() : QStringLiteral("O texto RTF não pode ser lido: %1.").arg(reason);
}

// Looks for "{\rtf" after an optional UTF-8 byte order mark and blanks. It judges by the opening
// alone; a text that passes may still be refused by ReadRtf.
bool IsRtf(const QByteArray& bytes) {
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

// Reads the whole text before touching the document, so after a refusal the document still shows
// what it held.
RtfStatus ReadRtf(const QByteArray& bytes, QTextDocument& doc, const RtfLimits& limits) {
    if (!IsRtf(bytes)) return {false, QStringLiteral("não começa por {\\rtf")};
    Reader reader(bytes, limits);
    try {
        reader.run();
    } catch (const Refusal& r) {
        return {false, r.reason};
    }
    build(reader, doc);
    return {};
}

// Text that does not open as RTF is taken as plain text and not treated as an error. The size is
// checked before decoding and the characters after it, and the document changes only when both are
// within the limits.
RtfStatus ReadRichOrPlainText(const QByteArray& bytes, QTextDocument& doc, const RtfLimits& limits) {
    if (IsRtf(bytes)) return ReadRtf(bytes, doc, limits);
    if (bytes.size() > limits.maxInputBytes)
        return {false, QStringLiteral("tem mais de %1 MB").arg(limits.maxInputBytes >> 20)};
    const QString text = kv::DecodeTextFile(bytes);
    if (text.size() > limits.maxCharacters)
        return {false, QStringLiteral("tem mais de %1 caracteres").arg(limits.maxCharacters)};
    doc.setPlainText(text);
    return {};
}

// A fresh writer for each call, since its font and colour tables belong to one document.
QByteArray WriteRtf(const QTextDocument& doc) {
    return Writer(doc).run();
}

} // namespace kv::report
