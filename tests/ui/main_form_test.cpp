// The main dialog's form: every object with its class, place, text and fixed size, the spacers, the
// window's settings, the state right after setupUi, the tab order and the translation context.
#include "tests/ui/MainFormTable.h"
#include "tests/ui/QtPrinters.h"
#include "ui_MainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <set>

using qvtest::FormItem;

namespace
{

// Pixels as the screen gets them: a pixmap keeps premultiplied alpha, so compare in that form.
QImage Pixels(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the form shows as the object's own text; empty for a widget that has none.
QString TextOf(const QObject* pObject, const FormItem& item)
{
    if (item.eKind == FormItem::Kind::Page)
    {
        // A page's parent is the tab widget's inner stack.
        auto* pTabWidget = qobject_cast<const QTabWidget*>(
            pObject->parent() != nullptr ? pObject->parent()->parent() : nullptr);
        auto* pPage = const_cast<QWidget*>(static_cast<const QWidget*>(pObject));
        return pTabWidget != nullptr ? pTabWidget->tabText(pTabWidget->indexOf(pPage))
                                     : QStringLiteral("<not in a tab widget>");
    }
    if (auto* pLabel = qobject_cast<const QLabel*>(pObject))
        return pLabel->text();
    if (auto* pButton = qobject_cast<const QAbstractButton*>(pObject))
        return pButton->text();
    if (auto* pGroup = qobject_cast<const QGroupBox*>(pObject))
        return pGroup->title();
    if (auto* pEdit = qobject_cast<const QLineEdit*>(pObject))
        return pEdit->text();
    return QString();
}

class MainFormTest : public testing::Test
{
protected:
    void SetUp() override { ui.setupUi(&dialog); }

    // "" is the dialog itself.
    QObject* Find(const char* pszName)
    {
        if (*pszName == '\0')
            return &dialog;
        return dialog.findChild<QObject*>(QString::fromLatin1(pszName));
    }

    // Checks of one row of the table; each returns at its first failure, the walk goes on.
    void CheckText(const FormItem& item, const std::function<QString(const QString&)>& mapText)
    {
        SCOPED_TRACE(item.pszName);
        const QObject* pObject = Find(item.pszName);
        ASSERT_NE(pObject, nullptr);
        const QString strExpected = item.pszText != nullptr ? mapText(QString::fromUtf8(item.pszText)) : "";
        EXPECT_EQ(TextOf(pObject, item), strExpected);
    }

    // Class, place and fixed sizes; nPageIndex is the index a page must have in its tab widget.
    void CheckObject(const FormItem& item, int nPageIndex)
    {
        SCOPED_TRACE(item.pszName);
        QObject* pObject = Find(item.pszName);
        ASSERT_NE(pObject, nullptr);
        EXPECT_STREQ(pObject->metaObject()->className(), item.pszClass);
        QObject* pIn = Find(item.pszIn);
        ASSERT_NE(pIn, nullptr) << item.pszIn;

        if (item.eKind == FormItem::Kind::Page)
        {
            auto* pTabWidget = qobject_cast<QTabWidget*>(pIn);
            ASSERT_NE(pTabWidget, nullptr);
            EXPECT_EQ(pTabWidget->indexOf(static_cast<QWidget*>(pObject)), nPageIndex);
        }
        else if (item.eKind == FormItem::Kind::Layout)
        {
            auto* pLayout = static_cast<QLayout*>(pObject);
            if (auto* pOuter = qobject_cast<QLayout*>(pIn))
                EXPECT_EQ(pLayout->parent(), pOuter) << "nested in " << item.pszIn;
            else
                EXPECT_EQ(static_cast<QWidget*>(pIn)->layout(), pLayout) << "the layout of " << item.pszIn;
        }
        else
        {
            auto* pWidget = static_cast<QWidget*>(pObject);
            auto* pLayout = qobject_cast<QLayout*>(pIn);
            ASSERT_NE(pLayout, nullptr) << item.pszIn;
            EXPECT_GE(pLayout->indexOf(pWidget), 0) << "in " << item.pszIn;
            EXPECT_EQ(pWidget->parentWidget(), pLayout->parentWidget());
            EXPECT_EQ(pWidget->minimumSize(), item.minimum);
            EXPECT_EQ(pWidget->maximumSize(), item.maximum);
        }
    }

    // Item nIndex of pLayout against its row: the object or the spacer, its cell or its stretch.
    void CheckLayoutItem(QLayout* pLayout, int nIndex, const FormItem& item)
    {
        SCOPED_TRACE(testing::Message() << "item " << nIndex << " " << item.pszName);
        QLayoutItem* pItem = pLayout->itemAt(nIndex);
        ASSERT_NE(pItem, nullptr);
        if (item.eKind == FormItem::Kind::Widget)
            EXPECT_EQ(pItem->widget(), Find(item.pszName));
        else if (item.eKind == FormItem::Kind::Layout)
            EXPECT_EQ(pItem->layout(), Find(item.pszName));
        else
        {
            QSpacerItem* pSpacer = pItem->spacerItem();
            ASSERT_NE(pSpacer, nullptr);
            EXPECT_EQ(pSpacer->sizeHint(), item.spacerHint);
            const bool bHorizontal = item.eSpacerOrientation == Qt::Horizontal;
            EXPECT_EQ(pSpacer->sizePolicy().horizontalPolicy(),
                      bHorizontal ? QSizePolicy::Expanding : QSizePolicy::Minimum);
            EXPECT_EQ(pSpacer->sizePolicy().verticalPolicy(),
                      bHorizontal ? QSizePolicy::Minimum : QSizePolicy::Expanding);
        }
        EXPECT_EQ(pItem->alignment(), Qt::Alignment());
        if (auto* pGrid = qobject_cast<QGridLayout*>(pLayout))
        {
            int nRow = -1, nColumn = -1, nRowSpan = -1, nColumnSpan = -1;
            pGrid->getItemPosition(nIndex, &nRow, &nColumn, &nRowSpan, &nColumnSpan);
            EXPECT_EQ(nRow, item.nRow);
            EXPECT_EQ(nColumn, item.nColumn);
            EXPECT_EQ(nRowSpan, item.nRowSpan);
            EXPECT_EQ(nColumnSpan, 1);
        }
        else
        {
            EXPECT_EQ(item.nRow, -1) << "a grid cell in a box layout";
            EXPECT_EQ(qobject_cast<QBoxLayout*>(pLayout)->stretch(nIndex), 0);
        }
    }

    // Every text of the table against the form, each passed through mapText first.
    void ExpectTexts(const std::function<QString(const QString&)>& mapText)
    {
        for (const FormItem& item : qvtest::MainFormItems())
            if (item.eKind == FormItem::Kind::Widget || item.eKind == FormItem::Kind::Page)
                CheckText(item, mapText);
    }

    QDialog dialog;
    Ui_MainForm ui;
};

TEST_F(MainFormTest, TheTableHoldsEveryObjectOfTheForm)
{
    std::map<FormItem::Kind, int> mapCount;
    for (const FormItem& item : qvtest::MainFormItems())
        ++mapCount[item.eKind];
    EXPECT_EQ(mapCount[FormItem::Kind::Widget] + mapCount[FormItem::Kind::Page], 124);
    EXPECT_EQ(mapCount[FormItem::Kind::Layout], 56);
    EXPECT_EQ(mapCount[FormItem::Kind::Spacer], 50);

    // The form names nothing that the table lacks (Qt's own inner objects are named "qt_...").
    std::set<QString> setTable;
    for (const FormItem& item : qvtest::MainFormItems())
        if (item.eKind != FormItem::Kind::Spacer)
        {
            EXPECT_TRUE(setTable.insert(item.pszName).second) << item.pszName;
        }
    std::set<QString> setForm;
    for (const QObject* pObject : dialog.findChildren<QObject*>())
    {
        // Qt names the inner parts of its widgets: "qt_..." and the tab bars' scroll buttons.
        if (pObject->objectName().isEmpty() || pObject->objectName().startsWith("qt_") ||
            qobject_cast<const QTabBar*>(pObject->parent()) != nullptr)
            continue;
        EXPECT_TRUE(setForm.insert(pObject->objectName()).second) << pObject->objectName().toStdString();
    }
    for (const QString& strName : setForm)
        EXPECT_EQ(setTable.count(strName), 1u) << "not in the table: " << strName.toStdString();
    for (const QString& strName : setTable)
        EXPECT_EQ(setForm.count(strName), 1u) << "not in the form: " << strName.toStdString();
}

TEST_F(MainFormTest, EveryObjectHasItsClassPlaceTextAndSize)
{
    std::map<std::string, int> mapPagesSeen; // per tab widget
    for (const FormItem& item : qvtest::MainFormItems())
        if (item.eKind != FormItem::Kind::Spacer) // spacers are checked in place, by the layout walk
            CheckObject(item, item.eKind == FormItem::Kind::Page ? mapPagesSeen[item.pszIn]++ : -1);
    ExpectTexts([](const QString& strText) { return strText; });
}

// Each layout holds exactly the table's items for it, in the table's order: widgets, nested layouts
// and spacers with their size hints and policies, grid cells, stretch 0 and no alignment.
TEST_F(MainFormTest, EveryLayoutHoldsItsItemsInOrder)
{
    int nSpacers = 0;
    for (const FormItem& layoutItem : qvtest::MainFormItems())
    {
        if (layoutItem.eKind != FormItem::Kind::Layout)
            continue;
        auto* pLayout = qobject_cast<QLayout*>(Find(layoutItem.pszName));
        if (pLayout == nullptr)
        {
            ADD_FAILURE() << "no layout " << layoutItem.pszName;
            continue;
        }
        SCOPED_TRACE(layoutItem.pszName);
        int nIndex = 0;
        for (const FormItem& item : qvtest::MainFormItems())
        {
            // Pages and the layouts of widgets name a widget, never a layout, as their place.
            if (std::string(item.pszIn) != layoutItem.pszName || item.eKind == FormItem::Kind::Page)
                continue;
            CheckLayoutItem(pLayout, nIndex++, item);
            nSpacers += item.eKind == FormItem::Kind::Spacer ? 1 : 0;
        }
        EXPECT_EQ(pLayout->count(), nIndex) << "items in the form that the table lacks";
    }
    EXPECT_EQ(nSpacers, 50);
}

TEST_F(MainFormTest, TheWindowHasItsSizePolicyIconAndTitle)
{
    EXPECT_EQ(dialog.objectName(), "MainForm");
    EXPECT_EQ(dialog.size(), QSize(847, 620));
    EXPECT_EQ(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(dialog.sizePolicy().horizontalStretch(), 0);
    EXPECT_EQ(dialog.sizePolicy().verticalStretch(), 0);
    EXPECT_EQ(dialog.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dialog.windowTitle(), "Quorvik TWAIN DS");
    EXPECT_EQ(dialog.whatsThis(), "");

    const QIcon icon = dialog.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(Pixels(icon.pixmap(QSize(48, 30), QIcon::Normal, QIcon::Off).toImage()) ==
                Pixels(QImage(":/images/QVK-LogoSmall.png")));
}

TEST(MainFormName, ADialogThatHasANameKeepsIt)
{
    QDialog named;
    named.setObjectName("hostDialog");
    Ui_MainForm ui;
    ui.setupUi(&named);
    EXPECT_EQ(named.objectName(), "hostDialog");
    EXPECT_EQ(named.findChild<QPushButton*>("pPushButton_Scan"), ui.pPushButton_Scan);
}

TEST_F(MainFormTest, RightAfterSetupTheFieldsAreEmptyShownAndOnTheirFirstPage)
{
    for (const FormItem& item : qvtest::MainFormItems())
    {
        if (item.eKind != FormItem::Kind::Widget)
            continue;
        SCOPED_TRACE(item.pszName);
        auto* pWidget = static_cast<QWidget*>(Find(item.pszName));
        EXPECT_FALSE(pWidget->isHidden() && pWidget->testAttribute(Qt::WA_WState_ExplicitShowHide));
        EXPECT_TRUE(pWidget->isEnabled());
        if (auto* pCombo = qobject_cast<QComboBox*>(pWidget))
        {
            EXPECT_EQ(pCombo->count(), 0);
        }
        if (auto* pSpin = qobject_cast<QSpinBox*>(pWidget))
        {
            EXPECT_EQ(pSpin->minimum(), 0);
            EXPECT_EQ(pSpin->maximum(), 99);
            EXPECT_EQ(pSpin->value(), 0);
        }
        if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(pWidget))
        {
            EXPECT_EQ(pSpin->minimum(), 0.0);
            EXPECT_EQ(pSpin->maximum(), 99.99);
            EXPECT_EQ(pSpin->decimals(), 2);
        }
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        {
            EXPECT_FALSE(pButton->isChecked());
        }
    }

    EXPECT_EQ(ui.tabWidgetSettings->currentWidget(), ui.tabSensor);
    EXPECT_EQ(ui.tabWidgetSensor->currentWidget(), ui.tabInformation);
    EXPECT_EQ(ui.tabWidgetProcessing->currentWidget(), ui.tab);

    // The lamp: green, stretched over the label, no text.
    EXPECT_EQ(ui.labelXrayReady->text(), "");
    EXPECT_TRUE(ui.labelXrayReady->hasScaledContents());
    EXPECT_TRUE(Pixels(ui.labelXrayReady->pixmap(Qt::ReturnByValue).toImage()) ==
                Pixels(QImage(":/images/button_Green.png")));

    // Linux fonts are wider than the Windows dialog font the form was drawn with: the processing
    // tabs would no longer fit and the tab bar would scroll, hiding some of them. Without scroll
    // buttons the tab bar takes the room all seven titles need.
    EXPECT_FALSE(ui.tabWidgetProcessing->usesScrollButtons());
    EXPECT_TRUE(ui.tabWidgetSettings->usesScrollButtons());
    EXPECT_TRUE(ui.tabWidgetSensor->usesScrollButtons());
}

TEST_F(MainFormTest, TheLampGroupHasItsOwnBaseColourOnly)
{
    const QPalette palette = ui.groupBox_2->palette();
    EXPECT_EQ(palette.resolve(), 1u << QPalette::Base) << "only the Base role is the form's own";
    EXPECT_EQ(palette.brush(QPalette::Active, QPalette::Base), QBrush(QColor(0, 255, 0, 255)));
    EXPECT_EQ(palette.brush(QPalette::Inactive, QPalette::Base), QBrush(QColor(0, 255, 0, 255)));
    EXPECT_EQ(palette.brush(QPalette::Disabled, QPalette::Base), QBrush(QColor(240, 240, 240, 255)));
    EXPECT_FALSE(ui.groupBox_2->autoFillBackground());
    EXPECT_EQ(ui.groupBox_ImageAcquisition->palette().resolve(), 0u);
}

TEST_F(MainFormTest, TabGoesFromScanToCancelHelpAndAboutWhileSaveComesLast)
{
    EXPECT_EQ(ui.pPushButton_Scan->nextInFocusChain(), ui.pPushButton_Cancel);
    EXPECT_EQ(ui.pPushButton_Cancel->nextInFocusChain(), ui.pPushButton_Help);
    EXPECT_EQ(ui.pPushButton_Help->nextInFocusChain(), ui.pPushButton_About);
    EXPECT_EQ(ui.pPushButton_About->nextInFocusChain(), ui.pPushButton_Save);

    // And with the keyboard, on a shown window.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ui.pPushButton_Scan->setFocus();
    std::vector<QWidget*> vecSeen;
    for (int i = 0; i < 4; ++i)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        vecSeen.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(vecSeen, (std::vector<QWidget*>{ui.pPushButton_Cancel, ui.pPushButton_Help,
                                              ui.pPushButton_About, ui.pPushButton_Save}));
}

// Marks every text with the context it was looked up in.
class ContextTranslator : public QTranslator
{
public:
    QString translate(const char* pszContext, const char* pszSource, const char* pszDisambiguation,
                      int n) const override
    {
        return QString::fromUtf8(pszContext) + "|" + QString::fromUtf8(pszSource);
    }
    bool isEmpty() const override { return false; }
};

TEST_F(MainFormTest, EveryTextIsTranslatedInTheContextMainForm)
{
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    ui.retranslateUi(&dialog);
    QCoreApplication::removeTranslator(&translator);

    ExpectTexts([](const QString& strText) { return strText.isEmpty() ? strText : "MainForm|" + strText; });
    EXPECT_EQ(dialog.windowTitle(), "MainForm|Quorvik TWAIN DS");
    EXPECT_EQ(ui.labelXrayReady->text(), "");
}

} // namespace
