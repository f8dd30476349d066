/*
 * Builds the About dialog by hand at template positions. After setting the template font, a
 * DialogUnits converts each dialog-unit rectangle into pixels for that font and the device pixel
 * ratio. It places a 32-pixel icon, four plain-text labels and a default OK button connected to
 * accept. Every control carries an object name and a control id property, with the icon and labels
 * all sharing IDC_STATIC.
 */
#include "ui/CAboutBox.h"

#include <QLabel>
#include <QPushButton>
#include <string_view>

#include "core/QuorrelVersion.h"
#include "icons/QuorrelIcon.h"
#include "ui/DialogUnits.h"
#include "ui/ResourceIds.h"

namespace quorrel {

using namespace ResourceIds;

namespace {

const char kCaption[] = "About Quorrel";
const char kName[] = "Quorrel";
// The version shown is project()'s major and minor parts; the box's text stays "Version: 1.0".
constexpr char kVersion[] = "Version: " QUORREL_VERSION_MAJOR_MINOR;
static_assert(std::string_view(kVersion) == "Version: 1.0",
              "The About box's version text is fixed");
const char kPurpose[] = "Turns binary traces into CSV files.";
const char kCopyright[] = "Copyright (C) 2026 Quorrel authors";

// All labels share IDC_STATIC, so only their object names tell them apart; the text is read as
// Latin-1, and plain-text format keeps characters such as '<' from being taken as markup.
QLabel* Text(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty(kControlIdProperty, IDC_STATIC);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

CAboutBox::CAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("IDD_ABOUT"));
    setProperty(kControlIdProperty, IDD_ABOUT);
    setWindowTitle(QString::fromLatin1(kCaption));
    const QIcon icon = QuorrelIcon();
    setWindowIcon(icon);
    setFont(DialogUnits::TemplateFont());

    // Built after setFont, so the units follow the template font rather than the default one.
    const DialogUnits du(font(), devicePixelRatioF());
    setFixedSize(du.Size(279, 63));

    // An icon control takes the size of its icon, placed at the template's position.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("IDI_MAIN"));
    picture->setProperty(kControlIdProperty, IDC_STATIC);
    picture->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    // Only the template rectangle's top-left corner is used; the size comes from the pixmap, which
    // was made at the device pixel ratio.
    picture->setGeometry(QRect(du.Rect(11, 17, 21, 20).topLeft(), QSize(32, 32)));

    Text(this, "IDC_NAME", kName, du.Rect(40, 10, 170, 8));
    Text(this, "IDC_COPYRIGHT", kCopyright, du.Rect(39, 49, 163, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setProperty(kControlIdProperty, IDOK);
    ok->setGeometry(du.Rect(222, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    Text(this, "IDC_PURPOSE", kPurpose, du.Rect(40, 36, 151, 8));
    Text(this, "IDC_VERSION", kVersion, du.Rect(40, 23, 151, 8));

    // Focus is set after every control exists, so OK holds it when the box opens.
    ok->setFocus();
}

}  // namespace quorrel
