/*
 * Shows the picture held in a blob column and writes changes back to the same row. ShowRow decodes
 * the bytes into m_image and paint fits that image to the label; signals of the data set trigger
 * this when the row, the rows or the editing state change. Load, Paste, Clear and Cut go the other
 * way: editRow must succeed before store sets the columns, and store ends with ShowRow so that the
 * label shows what the row now holds. The data set is watched, not owned.
 */
#include "core/forms/windows/PictureField.h"

#include "core/common/engine/Fotos.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>

using kv::TFotoClasse;

TPictureField::TPictureField(kv::DataSet& ds, const QString& blobField, const QString& formatField,
                             QWidget* parent)
    : QLabel(parent), m_ds(&ds), m_blob(blobField), m_format(formatField) {
    setObjectName(QStringLiteral("img") + blobField);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(120, 90);
    // Another row, the rows read again, or an edit taken back.
    connect(&ds, &kv::DataSet::currentRowChanged, this, [this] { ShowRow(); });
    connect(&ds, &kv::DataSet::dataSetReset, this, [this] { ShowRow(); });
    connect(&ds, &kv::DataSet::stateChanged, this, [this] { ShowRow(); });
}

void TPictureField::ShowRow() {
    m_image = QImage();
    if (m_ds && m_ds->active() && !m_ds->isEmpty()) {
        const QByteArray bytes = m_ds->value(m_blob).toByteArray();
        if (!bytes.isEmpty()) {
            const TFotoClasse classe =
                m_format.isEmpty() ? TFotoClasse::Jpeg : kv::ClasseDaFoto(m_ds->value(m_format));
            m_image = QImage::fromData(bytes, kv::FormatoDeLeitura(classe).constData());
            // A format column that names the wrong format: the picture says what it is.
            if (m_image.isNull()) m_image = QImage::fromData(bytes);
        }
    }
    paint();
}

void TPictureField::SetStretch(bool stretch) {
    m_stretch = stretch;
    paint();
}

void TPictureField::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    paint();
}

// Scales from m_image each time, not from the pixmap on show, so repeated resizing does not wear
// the picture down. Unstretched, a 400x300 picture in a 200x100 label becomes 133x100, while a
// 100x50 one keeps its size; stretched, both fill 200x100.
void TPictureField::paint() {
    if (m_image.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    const QPixmap p = QPixmap::fromImage(m_image);
    const bool fit = m_stretch || p.width() > width() || p.height() > height();
    setPixmap(fit ? p.scaled(size(), m_stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio,
                             Qt::SmoothTransformation)
                  : p);
}

// Answers whether the row can be written to. An edit already open is accepted before emptiness is
// tested, and kv::Abort from edit() counts as a quiet no; other exceptions pass to the caller.
bool TPictureField::editRow() {
    if (!m_ds || !m_ds->active()) return false;
    if (m_ds->isEditing()) return true;
    if (m_ds->isEmpty()) return false;
    try {
        m_ds->edit();
    } catch (const kv::Abort&) {
        return false;
    }
    return true;
}

// Call only after editRow returned true, since m_ds is used unchecked. Empty bytes set both
// columns to null, so no format remains without a picture.
void TPictureField::store(const QByteArray& bytes, const QString& extension) {
    m_ds->setValue(m_blob, bytes.isEmpty() ? QVariant() : QVariant(bytes));
    if (!m_format.isEmpty()) m_ds->setValue(m_format, bytes.isEmpty() ? QVariant() : QVariant(extension));
    ShowRow();
}

// The checks on the file come before editRow, so a refused file does not put the row into editing.
// The bytes are stored as read, without being encoded again.
bool TPictureField::Load(const QString& fileName) {
    const TFotoClasse classe = kv::ClasseDoFicheiro(fileName);
    if (classe == TFotoClasse::Nenhuma || classe == TFotoClasse::Metafile ||
        (m_format.isEmpty() && classe != TFotoClasse::Jpeg)) {
        kv::ReportWarning(QStringLiteral("O ficheiro \"%1\" não é uma imagem que se possa guardar aqui.")
                              .arg(QFileInfo(fileName).fileName()));
        return false;
    }
    QFile f(fileName);
    // size() is 0 for a file that does not exist, so that case passes here and is reported when
    // open() fails below.
    if (f.size() > kMaxBytes) {
        kv::ReportWarning(QStringLiteral("A imagem \"%1\" é demasiado grande (mais de %2 MB).")
                              .arg(QFileInfo(fileName).fileName())
                              .arg(kMaxBytes / (1024 * 1024)));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        kv::ReportError(QStringLiteral("Não foi possível ler o ficheiro \"%1\".").arg(fileName));
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (QImage::fromData(bytes, kv::FormatoDeLeitura(classe).constData()).isNull()) {
        kv::ReportWarning(QStringLiteral("O ficheiro \"%1\" não contém uma imagem válida.")
                              .arg(QFileInfo(fileName).fileName()));
        return false;
    }
    if (!editRow()) return false;
    store(bytes, kv::ExtensaoDaClasse(classe));
    return true;
}

bool TPictureField::Export(const QString& fileName) const {
    if (!m_ds || !m_ds->active() || m_ds->isEmpty()) return false;
    const QByteArray bytes = m_ds->value(m_blob).toByteArray();
    if (bytes.isEmpty()) return false;
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        kv::ReportError(QStringLiteral("Não foi possível gravar o ficheiro \"%1\".").arg(fileName));
        return false;
    }
    return true;
}

void TPictureField::Paste(const QImage& image) {
    if (image.isNull() || !editRow()) return;
    // A pasted picture is a bitmap; without a format column it is kept as JPEG.
    const TFotoClasse classe = m_format.isEmpty() ? TFotoClasse::Jpeg : TFotoClasse::Bmp;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kv::FormatoDeLeitura(classe).constData());
    store(bytes, kv::ExtensaoDaClasse(classe));
}

void TPictureField::Clear() {
    if (!editRow()) return;
    store({}, {});
}

void TPictureField::Copy() const {
    if (!m_image.isNull()) QApplication::clipboard()->setImage(m_image);
}

void TPictureField::Cut() {
    if (m_image.isNull() || !editRow()) return;
    // Copy has to come before store, which reads the row again and leaves m_image null.
    Copy();
    store({}, {});
}
