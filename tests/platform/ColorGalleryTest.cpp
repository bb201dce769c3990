// The colour gallery: its rules without widgets (shades, captions), then the chooser and
// the map gallery offscreen.
#include "platform/ui/ColorGallery.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kv::ui;

namespace {

// Drops the alpha channel, so a QColor read from a button or a pixel can be compared with a plain
// TRgb literal.
TRgb Rgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

} // namespace

// Table-driven: each row names a colour, its brightness, one of its five shades and the value that
// shade must have. The expected numbers are exact, so a change in rounding shows here as a
// difference of one.
TEST(ColorGalleryRules, ShadesFollowTheBrightnessAndCaptionsTheKeywords) {
    struct Caso {
        TRgb cor;
        int brilho;
        int tom; // 0..4
        TRgb esperado;
    };
    // Each brightness here equals the whole part of the mean of the three channels: 79 + 129 + 189
    // = 397, and 397 / 3 gives 132. The greys 19 and 20, and 229 and 230, stand on either side of
    // a change of rule: shade 0 of grey 19 is 137, halfway to white, while that of grey 20 is 67,
    // a fifth of the way.
    const Caso casos[] = {
        {{79, 129, 189}, 132, 0, {114, 154, 202}}, {{79, 129, 189}, 132, 1, {149, 179, 215}},
        {{79, 129, 189}, 132, 2, {184, 204, 228}}, {{79, 129, 189}, 132, 3, {59, 96, 141}},
        {{79, 129, 189}, 132, 4, {39, 64, 94}},    {{238, 236, 225}, 233, 0, {214, 212, 202}},
        {{19, 19, 19}, 19, 0, {137, 137, 137}},    {{20, 20, 20}, 20, 0, {67, 67, 67}},
        {{229, 229, 229}, 229, 3, {171, 171, 171}}, {{230, 230, 230}, 230, 0, {207, 207, 207}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Brightness(c.cor), c.brilho);
        // For 79 129 189, shade 0 has red 114, which is 79 plus a fifth of the distance to 255,
        // and shade 4 has red 39, half of 79 with the fraction dropped.
        const TRgb t = Shades(c.cor)[size_t(c.tom)];
        EXPECT_EQ(t, c.esperado) << c.cor.r << " " << c.tom << ": " << t.r << " " << t.g << " " << t.b;
    }
    // Tema1's Map[4] is the 79 129 189 above.
    const auto mapas = ColorMaps(TColorCaptions::Portugues, {255, 255, 255}, {0, 0, 0});
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(mapas.size(), 6u);
    EXPECT_EQ(mapas[1].Name, QStringLiteral("Tema1"));
    EXPECT_EQ(mapas[1].Map[4], (TRgb{79, 129, 189}));
    EXPECT_EQ(ColorMaps(TColorCaptions::Ingles, {}, {})[5].Name, QStringLiteral("Theme5"));
    struct Nome {
        TRgb cor;
        const char* texto;
    };
    // A colour without a keyword is captioned in hexadecimal with blue first and red last: 1 2 3
    // becomes $030201, and 192 0 0 becomes $0000C0.
    for (const Nome& n : {Nome{{255, 0, 0}, "red"}, Nome{{0, 0, 128}, "navy"}, Nome{{1, 2, 3}, "$030201"},
                          Nome{{0, 255, 255}, "aqua"}, Nome{{192, 0, 0}, "$0000C0"}})
        EXPECT_EQ(ColorCaption(n.cor), QLatin1String(n.texto));
}

// Builds a chooser on a button and a map gallery inside one window. The window owns both widgets
// through its layout, so the raw pointers are not deleted here.
struct ColorGalleryTest : ::testing::Test {
    QWidget janela;
    QToolButton* cor = new QToolButton;
    TColorMapItem* mapas = new TColorMapItem(TColorCaptions::Portugues);
    std::unique_ptr<TColorPickerController> picker;
    // The dialog function that was in force before a test put in its own; it stays empty in tests
    // that don't replace it.
    TColorPickerController::ColorDialog antes;
    void SetUp() override {
        auto* l = new QVBoxLayout(&janela);
        l->addWidget(cor);
        l->addWidget(mapas);
        picker = std::make_unique<TColorPickerController>(TColorCaptions::Portugues, cor, mapas);
    }
    // The controller goes first, while the button and the map item it was given still exist. The
    // dialog function is shared by all controllers, so one that was replaced must be put back for
    // the tests that follow.
    void TearDown() override {
        picker.reset();
        if (antes) TColorPickerController::SetColorDialog(antes);
    }
};

// Checks the state before a map is chosen, then that choosing one refills the theme and accent
// groups of every chooser attached to the map item.
TEST_F(ColorGalleryTest, AMapRefillsTheThemeAndAccentGroups) {
    // No colour is represented by an invalid QColor, and the No Color action is checked along with
    // it.
    EXPECT_FALSE(picker->Color().isValid());
    EXPECT_TRUE(picker->NoColorAction->isChecked());
    EXPECT_EQ(picker->Header(TColorPickerController::Theme)->text(), QStringLiteral("Temas de Cor"));
    EXPECT_EQ(picker->Header(TColorPickerController::Standard)->text(), QStringLiteral("Cores Standard"));
    EXPECT_TRUE(picker->Header(TColorPickerController::Custom)->isHidden());
    EXPECT_EQ(picker->Entries(TColorPickerController::Standard).size(), 10);
    EXPECT_EQ(mapas->List()->count(), 6);

    mapas->SelectMap(1);
    const auto tema = picker->Entries(TColorPickerController::Theme);
    ASSERT_EQ(tema.size(), 10);
    const QPalette pal = QApplication::palette();
    // With this map the first two theme entries are compared with the application's palette, not
    // with fixed numbers, so the test holds under whatever style it runs.
    EXPECT_EQ(tema[0]->property("color").value<QColor>().rgb(), pal.color(QPalette::Base).rgb());
    EXPECT_EQ(tema[1]->property("color").value<QColor>().rgb(), pal.color(QPalette::Text).rgb());
    EXPECT_EQ(Rgb(tema[4]->property("color").value<QColor>()), (TRgb{79, 129, 189}));
    const auto tons = picker->Entries(TColorPickerController::Accent);
    // Ten theme colours with five shades each.
    ASSERT_EQ(tons.size(), 50);
    // Row by row: the first shade of Map[4] is row 0, column 4.
    EXPECT_EQ(Rgb(tons[4]->property("color").value<QColor>()), (TRgb{114, 154, 202}));
    // Row 4, column 4 is entry 4 * 10 + 4 = 44: the last shade of Map[4], the same value the rules
    // test expects for shade 4.
    EXPECT_EQ(Rgb(tons[44]->property("color").value<QColor>()), (TRgb{39, 64, 94}));
    // The map's picture: Map[2]..Map[5] in its quarters.
    const QImage img = mapas->icon().pixmap(32, 32).toImage();
    // In a 32 by 32 picture the quarters are 16 pixels wide, so 8 and 24 fall in their middles,
    // away from edges and borders.
    EXPECT_EQ(Rgb(img.pixelColor(8, 8)), (TRgb{31, 73, 125}));
    EXPECT_EQ(Rgb(img.pixelColor(24, 8)), (TRgb{238, 236, 225}));
    EXPECT_EQ(Rgb(img.pixelColor(8, 24)), (TRgb{79, 129, 189}));
    EXPECT_EQ(Rgb(img.pixelColor(24, 24)), (TRgb{192, 80, 77}));

    // A second chooser, in English, over the same maps: both follow a change.
    QToolButton outra;
    // Declared after its button, so it is destroyed before it.
    TColorPickerController ingles(TColorCaptions::Ingles, &outra, mapas);
    EXPECT_EQ(ingles.NoColorAction->text(), QStringLiteral("&No Color"));
    EXPECT_EQ(ingles.MoreColorsAction->text(), QStringLiteral("&More Colors..."));
    mapas->SelectMap(3);
    for (TColorPickerController* p : {picker.get(), &ingles})
        EXPECT_EQ(Rgb(p->Entries(TColorPickerController::Theme)[4]->property("color").value<QColor>()),
                  (TRgb{240, 127, 9}));
}

// Follows the change signal through a repeated click, a release by No Color and a new choice.
TEST_F(ColorGalleryTest, AColorIsAnnouncedOnceAndNoColorIsReleased) {
    QSignalSpy mudou(picker.get(), &TColorPickerController::ColorChanged);
    QToolButton* vermelho = picker->Entries(TColorPickerController::Standard)[1];
    vermelho->click();
    // The second click on the colour already chosen must neither announce it again nor uncheck it.
    vermelho->click();
    ASSERT_EQ(mudou.count(), 1);
    EXPECT_EQ(picker->Color(), QColor(255, 0, 0));
    EXPECT_FALSE(picker->NoColorAction->isChecked());
    picker->NoColorAction->trigger();
    EXPECT_EQ(mudou.count(), 2);
    EXPECT_FALSE(picker->Color().isValid());
    EXPECT_TRUE(picker->NoColorAction->isChecked());
    // Releasing the colour must also uncheck its button, or the gallery would show two choices at
    // once.
    EXPECT_FALSE(vermelho->isChecked());
    picker->Entries(TColorPickerController::Standard)[0]->click();
    EXPECT_FALSE(picker->NoColorAction->isChecked());
    EXPECT_EQ(mudou.count(), 3);
}

// Replaces the modal dialog with a function that answers at once, so the test can play both a
// cancel and a choice.
TEST_F(ColorGalleryTest, MoreColorsAddsACustomColorOrNothingWhenCancelled) {
    // Empty stands for a cancelled dialog. The function below captures this by reference, so
    // assigning to it changes the next answer.
    std::optional<QColor> resposta;
    QColor pedido;
    antes = TColorPickerController::SetColorDialog([&](const QColor& inicial, QWidget*) {
        // Keeps the colour the dialog was asked to open on, checked at the end.
        pedido = inicial;
        return resposta;
    });
    QSignalSpy mudou(picker.get(), &TColorPickerController::ColorChanged);
    picker->MoreColorsAction->trigger();
    EXPECT_EQ(mudou.count(), 0);
    EXPECT_TRUE(picker->Header(TColorPickerController::Custom)->isHidden());
    EXPECT_TRUE(picker->NoColorAction->isChecked());

    resposta = QColor(10, 20, 30);
    picker->MoreColorsAction->trigger();
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_FALSE(picker->Header(TColorPickerController::Custom)->isHidden());
    EXPECT_EQ(picker->Header(TColorPickerController::Custom)->text(), QStringLiteral("Cores Personalizadas"));
    const auto proprias = picker->Entries(TColorPickerController::Custom);
    ASSERT_EQ(proprias.size(), 1);
    EXPECT_TRUE(proprias[0]->isChecked());
    EXPECT_EQ(picker->Color(), QColor(10, 20, 30));
    // Blue, green, red again: 30, 20 and 10 are 1E, 14 and 0A.
    EXPECT_EQ(proprias[0]->toolTip(), QStringLiteral("$1E140A"));
    // The dialog opens on the current colour.
    resposta = QColor(10, 20, 31);
    picker->MoreColorsAction->trigger();
    EXPECT_EQ(pedido, QColor(10, 20, 30));
}

// Saves pictures of both menus for a person to look at; it runs when the environment names a
// folder for them.
TEST_F(ColorGalleryTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    mapas->SelectMap(1);
    picker->Gallery()->adjustSize();
    QMenu* menu = cor->menu();
    menu->adjustSize();
    menu->show();
    // Lets pending layout and paint events run before the menu is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(menu->grab().save(out + QStringLiteral("/galeria-cores.png")));
    menu->hide();
    QMenu* lista = mapas->menu();
    lista->adjustSize();
    lista->show();
    QApplication::processEvents();
    EXPECT_TRUE(lista->grab().save(out + QStringLiteral("/galeria-mapas.png")));
    lista->hide();
}
