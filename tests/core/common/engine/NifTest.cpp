// The Portuguese tax number checked offline, and the question before a bad one is stored.
#include "core/common/engine/Nif.h"
#include "MessageLog.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct NifTest : ::testing::Test, kvtest::MessageLog {};

TEST_F(NifTest, APortugueseNumberIsNineDigitsAnAllowedStartAndItsCheckDigit) {
    const struct {
        const char* pais;
        const char* nif;
        bool pergunta; // asked before it is stored
    } casos[] = {
        {"PT", "505956985", false},     // a company
        {"", "999999990", false},       // the final consumer's; no country is Portugal
        {"PT", "123456789", false},     // a person
        {"PT", "453456782", false},     // a non-resident person (45…)
        {"pt", " 505 956 985 ", false}, // blanks as typed
        {"PT", "PT505956985", false},   // with the country in front
        {"Portugal", "505956985", false},
        {"PT", "505956984", true}, // wrong check digit
        {"", "505956984", true},
        {"PT", "50595698", true},   // eight digits
        {"PT", "5059569850", true}, // ten
        {"PT", "50595698A", true},  // letters
        {"PT", "ABCDEFGHI", true},
        {"PT", "405956983", true}, // right check digit, but 40… is given to nobody
        {"PT", "000000000", true},
        {"ES", "505956984", false}, // another country's is not checked here
        {"ES", "B12345678", false},
        {"PT", "", false}, // no number: the window asks about that itself
        {"PT", "   ", false},
    };
    for (const auto& c : casos) {
        const QString pais = QString::fromLatin1(c.pais), nif = QString::fromLatin1(c.nif);
        SCOPED_TRACE(std::string(c.pais) + " " + c.nif);
        EXPECT_EQ(!PerguntaNifInvalido(pais, nif).isEmpty(), c.pergunta);
        texts.clear();
        kinds.clear();
        answer = AnswerNo;
        EXPECT_EQ(ConfirmarNif(pais, nif), !c.pergunta);
        EXPECT_EQ(texts.size(), c.pergunta ? 1 : 0);
        if (c.pergunta) {
            EXPECT_EQ(kinds.value(0), MessageKind::ConfirmDefaultNo);
            answer = AnswerYes;
            EXPECT_TRUE(ConfirmarNif(pais, nif));
        }
    }
    EXPECT_EQ(PerguntaNifInvalido(QStringLiteral("PT"), QStringLiteral("505956984")),
              QString::fromUtf8("O NIF 505956984 não é um NIF português válido. Quer guardar mesmo assim?"));
    EXPECT_TRUE(NifPortuguesValido(QStringLiteral("505956985")));
    EXPECT_FALSE(NifPortuguesValido(QStringLiteral("505956984")));
}

} // namespace
