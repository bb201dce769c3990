#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kv {

// Parameter words in declaration order, which is also the order they are written in.
enum class TbvAddressType { bvaDomestic, bvaInternational, bvaPostal, bvaParcel, bvaHome, bvaWork };
enum class TbvPhoneType {
    bvtPreferred,
    bvtWork,
    bvtHome,
    bvtVoice,
    bvtFax,
    bvtMessaging,
    bvtCellular,
    bvtPager,
    bvtBBS,
    bvtModem,
    bvtCar,
    bvtISDN,
    bvtVideo
};
enum class TbvEmailType {
    bveDefault,
    bveAOL,
    bveAppleLink,
    bveATTMail,
    bveCompuserve,
    bveeWorld,
    bveInternet,
    bveIBM,
    bveMCI,
    bvePowerShare,
    bveProdigy,
    bveTelex,
    bveX400
};

// A set of values of one of the small enumerations above.
template <class E> class TbvSet {
public:
    TbvSet() = default;
    TbvSet(std::initializer_list<E> values) {
        for (E v : values) Include(v);
    }
    bool Contains(E v) const { return (m_bits & bit(v)) != 0; }
    void Include(E v) { m_bits |= bit(v); }
    void Exclude(E v) { m_bits &= ~bit(v); }
    bool IsEmpty() const { return m_bits == 0; }
    void Clear() { m_bits = 0; }
    bool operator==(const TbvSet&) const = default;

private:
    static unsigned bit(E v) { return 1u << static_cast<unsigned>(v); }
    unsigned m_bits = 0;
};
using TbvAddressTypes = TbvSet<TbvAddressType>;
using TbvPhoneTypes = TbvSet<TbvPhoneType>;

QString AddressTypeWord(TbvAddressType type);
QString PhoneTypeWord(TbvPhoneType type);
QString EmailTypeWord(TbvEmailType type); // empty for bveDefault

// A value as written: "\" , ";" and line breaks escaped, so that the reader gives it
// back whole.
QString TbvEscapeValue(const QString& value);
// 8-bit text in the named character set when it is known and fits, else UTF-8 when
// the bytes are valid UTF-8, else Latin-1.
QString TbvDecode8Bit(const QByteArray& bytes, const QString& charset = {});

// Finds a property among the card's lines, consumes its lines and splits it. Lines
// are unfolded as the card's version folds them (3.0 and 4.0: a line break and one
// blank are removed; older cards: the next line is joined after one space);
// quoted-printable values are decoded in their character set, and "\;", "\,", "\\"
// and "\n" are read back. A group prefix ("item1.TEL") is ignored.
class TbvPropertyParser {
public:
    // Unfolds the lines in place (see Unfold).
    explicit TbvPropertyParser(QStringList& lines);

    QString PropertyName;
    QStringList Names;  // the property name (without group), then its parameters
    QStringList Values; // the value's components

    // Empty lists when no line holds the property.
    void Process();
    // The type words of the parameters, upper-cased: bare words ("WORK") and the
    // values of TYPE= lists ("TYPE=work,voice").
    QStringList TypeWords() const;

    // Joins each property with its continuation lines, trimmed: quoted-printable soft
    // breaks, then lines starting with a blank (RFC folding drops the blank, older
    // cards keep a space in its place). Unfolded lines stay as they are.
    static void Unfold(QStringList& lines, bool rfcFolding);

private:
    QStringList& m_lines;
};

struct TbvNameRec {
    QString FamilyName;
    QString GivenName;
    QString AdditionalNames;
    QString Prefix;
    QString Suffix;
    void Clear() { *this = TbvNameRec(); }
    bool IsEmpty() const;
    bool operator==(const TbvNameRec&) const = default;
};

struct TbvIdentification {
    TbvNameRec Name;
    QString FormattedName;
    void Clear() { *this = TbvIdentification(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFromStrings(QStringList& lines);
    bool operator==(const TbvIdentification&) const = default;
};

struct TbvAddressRec {
    TbvAddressTypes Attributes;
    QString POAddress;
    QString ExtendedAddress;
    QString Street;
    QString Locality;
    QString Region;
    QString PostalCode;
    QString Country;
    void Clear() { *this = TbvAddressRec(); }
    bool IsEmpty() const;
    void SaveToStrings(QStringList& lines) const;
    void LoadFrom(const TbvPropertyParser& parser);
    bool operator==(const TbvAddressRec&) const = default;
};

struct TbvDeliveryInfo {
    TbvAddressRec Address1;
    TbvAddressRec Address2;
    void Clear() { *this = TbvDeliveryInfo(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFromStrings(QStringList& lines);
    bool operator==(const TbvDeliveryInfo&) const = default;
};

struct TbvPhoneRec {
    TbvPhoneTypes Attributes;
    QString Number;
    void Clear() { *this = TbvPhoneRec(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFrom(const TbvPropertyParser& parser);
    bool operator==(const TbvPhoneRec&) const = default;
};

struct TbvEmailRec {
    TbvEmailType EmailType = TbvEmailType::bveDefault;
    QString Address;
    void Clear() { *this = TbvEmailRec(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFrom(const TbvPropertyParser& parser);
    bool operator==(const TbvEmailRec&) const = default;
};

struct TbvTelecomInfo {
    TbvPhoneRec Phone1;
    TbvPhoneRec Phone2;
    TbvPhoneRec Phone3;
    TbvEmailRec Email1;
    TbvEmailRec Email2;
    void Clear() { *this = TbvTelecomInfo(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFromStrings(QStringList& lines);
    bool operator==(const TbvTelecomInfo&) const = default;
};

struct TbvCompanyRec {
    QString Name;
    QString AUnit;
    void Clear() { *this = TbvCompanyRec(); }
    bool operator==(const TbvCompanyRec&) const = default;
};

struct TbvBusinessInfo {
    QString Title;
    QString Role;
    TbvCompanyRec Company;
    void Clear() { *this = TbvBusinessInfo(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFromStrings(QStringList& lines);
    bool operator==(const TbvBusinessInfo&) const = default;
};

struct TbvExplanatoryInfo {
    QStringList Comment;
    QString URL1;
    QString URL2;
    void Clear() { *this = TbvExplanatoryInfo(); }
    void SaveToStrings(QStringList& lines) const;
    void LoadFromStrings(QStringList& lines);
    bool operator==(const TbvExplanatoryInfo&) const = default;
};

} // namespace kv
