// The main dialog's form as it must come out of setupUi, one row per object in the order in which
// the form creates it. Written by hand from the dialog's design, so the tests check the .ui file
// against it rather than against itself.
#pragma once

#include <QSize>
#include <QWidget>

#include <vector>

namespace qvtest
{

// One expected object of the form. The defaults describe an object that sets nothing: no text,
// minimum 0x0, maximum QWIDGETSIZE_MAX both ways, outside any grid. Min, Max and Cell each return
// a changed copy, so a row reads as W(...).Min(...).Cell(...) and one table entry carries all of
// an object's expectations.
struct FormItem
{
    // Tells the checker which kind of object to expect at this position. Item sets it, and the
    // factories W, Page, L, HSpacer and VSpacer each pass a fixed kind.
    enum class Kind
    {
        // Any widget class named in pszClass. pszIn is the layout it is added to, such as
        // verticalLayout_20 for tabWidgetSettings.
        Widget,
        // A page is recognised by kind, not by class, since pszClass is always "QWidget" for it.
        // Its title is carried in pszText.
        Page, // a tab page: a plain QWidget added to its tab widget
        // Whether pszIn is a widget or a layout follows from the row that defines that name.
        // "groupBox" is a W row, so horizontalLayout_7 is its layout; verticalLayout_13 is an L
        // row, so horizontalLayout_42 nests inside it.
        Layout,
        // A spacer has no object name or class, so it is matched only by its place in its layout,
        // its orientation and its size hint.
        Spacer,
    };

    // The default is Widget, but every factory below overrides it, so the default only shows in a
    // row built without them.
    Kind eKind = Kind::Widget;
    const char* pszName = "";  // empty for a spacer, which carries no object name
    const char* pszClass = ""; // empty for a spacer
    // Where the object goes: the layout it is added to (widgets, nested layouts, spacers), the tab
    // widget (pages) or, for the layout of a widget, that widget ("" is the dialog itself).
    const char* pszIn = "";
    // nullptr differs from "": labelXrayReady and the combo boxes carry nullptr and so expect no
    // text of their own.
    const char* pszText = nullptr; // nullptr: no text of its own
    // Min(100, 0) sets only the width, because the height of 0 equals the default.
    // labelSerialNumber keeps a zero minimum height this way.
    QSize minimum{0, 0};
    // Max(100, QWIDGETSIZE_MAX) limits only the width, since the height stays at the unlimited
    // default.
    QSize maximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // Only meaningful for spacers. HSpacer and VSpacer always set it, and other kinds keep
    // Horizontal unused.
    Qt::Orientation eSpacerOrientation = Qt::Horizontal;
    // A default QSize is invalid, -1 by -1. Widgets, pages and layouts keep it that way, and
    // spacers always get a hint from their factory.
    QSize spacerHint;
    // -1 marks an item outside any grid. Cell sets a row and column of 0 or more for children of
    // gridLayout_* rows.
    int nRow = -1; // grid cell, for children of a grid layout
    int nColumn = -1;
    // Only tabWidgetProcessing and verticalLayout_4 span two rows, both in gridLayout_5.
    int nRowSpan = 1;

    // Copies *this and changes only the minimum, so the call chains on the temporary returned by W
    // or L.
    FormItem Min(int nWidth, int nHeight) const
    {
        FormItem item = *this;
        item.minimum = QSize(nWidth, nHeight);
        return item;
    }
    // Copies *this and changes only the maximum. A caller who wants one axis unlimited passes
    // QWIDGETSIZE_MAX for it.
    FormItem Max(int nWidth, int nHeight) const
    {
        FormItem item = *this;
        item.maximum = QSize(nWidth, nHeight);
        return item;
    }
    // There is no column span field, so every grid item here covers one column. nRows defaults to
    // 1, so Cell(1, 2) is a single cell.
    FormItem Cell(int nRowAt, int nColumnAt, int nRows = 1) const
    {
        FormItem item = *this;
        item.nRow = nRowAt;
        item.nColumn = nColumnAt;
        item.nRowSpan = nRows;
        return item;
    }
};

// Base factory that sets kind, name, class, destination and text. Sizes, grid cell and spacer
// fields keep their defaults.
inline FormItem Item(FormItem::Kind eKind, const char* pszName, const char* pszClass, const char* pszIn,
                     const char* pszText = nullptr)
{
    FormItem item;
    item.eKind = eKind;
    item.pszName = pszName;
    item.pszClass = pszClass;
    item.pszIn = pszIn;
    item.pszText = pszText;
    return item;
}
// A widget row. The text is left out for objects whose text the form does not set, such as combo
// boxes and spin boxes.
inline FormItem W(const char* pszName, const char* pszClass, const char* pszIn, const char* pszText = nullptr)
{
    return Item(FormItem::Kind::Widget, pszName, pszClass, pszIn, pszText);
}
// The class is fixed to QWidget and the title goes in pszText. pszIn is the tab widget, so the
// tabs' order is the order of their Page rows.
inline FormItem Page(const char* pszName, const char* pszTabWidget, const char* pszTitle)
{
    return Item(FormItem::Kind::Page, pszName, "QWidget", pszTabWidget, pszTitle);
}
// Layouts carry no text, so the text argument of Item keeps nullptr.
inline FormItem L(const char* pszName, const char* pszClass, const char* pszIn)
{
    return Item(FormItem::Kind::Layout, pszName, pszClass, pszIn);
}
// The default hint is 40x20. A row such as HSpacer("horizontalLayout_9", 399, 20) overrides it
// where the form gives another size.
inline FormItem HSpacer(const char* pszIn, int nWidth = 40, int nHeight = 20)
{
    FormItem item = Item(FormItem::Kind::Spacer, "", "", pszIn);
    item.eSpacerOrientation = Qt::Horizontal;
    item.spacerHint = QSize(nWidth, nHeight);
    return item;
}
// The default hint is 20x40, the horizontal one transposed. The processing pages pass their own
// heights such as 96, 70 or 124.
inline FormItem VSpacer(const char* pszIn, int nWidth = 20, int nHeight = 40)
{
    FormItem item = Item(FormItem::Kind::Spacer, "", "", pszIn);
    item.eSpacerOrientation = Qt::Vertical;
    item.spacerHint = QSize(nWidth, nHeight);
    return item;
}

// The text every range label in the processing pages must have after setupUi, such as
// label_HistoStretchUpperTreshold. Keeping it in one constant makes all these rows change
// together.
constexpr const char* kRange = "[min - max] default=X";

// clang-format off
inline const std::vector<FormItem>& MainFormItems()
{
    // Built once on first call as a function-local static and shared by every later call. Rows
    // follow creation order, not layout order. Inside a grid they appear as the form creates them:
    // label_HistoStretchUpperTreshold at cell (1, 2) comes before its neighbour at (0, 2). Each
    // layout row follows the widget or page that owns it and precedes its children.
    // verticalLayout_4 comes after every processing page although it takes cell (0, 0) left of the
    // tab widget.
    static const std::vector<FormItem> items = {
        L("verticalLayout_20", "QVBoxLayout", ""),
        W("tabWidgetSettings", "QTabWidget", "verticalLayout_20"),

        // Sensor
        Page("tabSensor", "tabWidgetSettings", "Sensor"),
        L("verticalLayout_3", "QVBoxLayout", "tabSensor"),
        W("groupBox", "QGroupBox", "verticalLayout_3", "Sensor selection"),
        L("horizontalLayout_7", "QHBoxLayout", "groupBox"),
        W("radioButtonSensor1", "QRadioButton", "horizontalLayout_7", "Sensor 1"),
        W("radioButtonSensor2", "QRadioButton", "horizontalLayout_7", "Sensor 2"),
        HSpacer("horizontalLayout_7"),
        W("tabWidgetSensor", "QTabWidget", "verticalLayout_3"),

        Page("tabInformation", "tabWidgetSensor", "Information"),
        L("verticalLayout_13", "QVBoxLayout", "tabInformation"),
        L("horizontalLayout_42", "QHBoxLayout", "verticalLayout_13"),
        W("label_23", "QLabel", "horizontalLayout_42", "Device name:"),
        W("labelDeviceName", "QLabel", "horizontalLayout_42", "TextLabel"),
        HSpacer("horizontalLayout_42"),
        W("groupBox_16", "QGroupBox", "verticalLayout_13", "Sensor type"),
        L("verticalLayout_2", "QVBoxLayout", "groupBox_16"),
        W("radioButtonSize1", "QRadioButton", "verticalLayout_2", "Size1 (600 mm2)"),
        W("radioButtonSize2", "QRadioButton", "verticalLayout_2", "Size2 (900 mm2)"),
        L("horizontalLayout_43", "QHBoxLayout", "verticalLayout_13"),
        W("label_24", "QLabel", "horizontalLayout_43", "Serial Number:"),
        W("labelSerialNumber", "QLabel", "horizontalLayout_43", "TextLabel").Min(100, 0),
        HSpacer("horizontalLayout_43"),
        VSpacer("verticalLayout_13"),

        Page("tabParameters", "tabWidgetSensor", "Parameters"),
        L("verticalLayout", "QVBoxLayout", "tabParameters"),
        L("horizontalLayout_47", "QHBoxLayout", "verticalLayout"),
        L("horizontalLayout_48", "QHBoxLayout", "horizontalLayout_47"),
        W("label_26", "QLabel", "horizontalLayout_48", "Binning Mode:"),
        W("comboBoxBinning", "QComboBox", "horizontalLayout_48"),
        HSpacer("horizontalLayout_47"),
        W("checkBoxAutoRearm", "QCheckBox", "horizontalLayout_47", "Auto Rearm"),
        HSpacer("horizontalLayout_47"),
        W("label_5", "QLabel", "horizontalLayout_47", "Dose optimization"),
        W("comboBoxDoseOptimization", "QComboBox", "horizontalLayout_47"),
        HSpacer("horizontalLayout_47"),
        W("groupBox_19", "QGroupBox", "verticalLayout", "XRay detection"),
        L("horizontalLayout_49", "QHBoxLayout", "groupBox_19"),
        L("horizontalLayout_50", "QHBoxLayout", "horizontalLayout_49"),
        W("label_27", "QLabel", "horizontalLayout_50", "Xray detection mode:"),
        W("comboBoxTriggerMode", "QComboBox", "horizontalLayout_50").Min(150, 0),
        HSpacer("horizontalLayout_49", 17, 20),
        L("horizontalLayout_51", "QHBoxLayout", "horizontalLayout_49"),
        W("label_28", "QLabel", "horizontalLayout_51", "XVIS detection threshold:"),
        W("comboBoxXvisDetectionThreshold", "QComboBox", "horizontalLayout_51").Min(150, 0),
        HSpacer("horizontalLayout_49"),
        W("groupBox_20", "QGroupBox", "verticalLayout", "Acquisition"),
        L("verticalLayout_16", "QVBoxLayout", "groupBox_20"),
        L("horizontalLayout_52", "QHBoxLayout", "verticalLayout_16"),
        L("horizontalLayout_53", "QHBoxLayout", "horizontalLayout_52"),
        W("label_29", "QLabel", "horizontalLayout_53", "Integration mode:"),
        W("comboBoxIntegrationMode", "QComboBox", "horizontalLayout_53").Min(150, 0),
        HSpacer("horizontalLayout_52"),
        L("horizontalLayout_54", "QHBoxLayout", "horizontalLayout_52"),
        W("label_30", "QLabel", "horizontalLayout_54", "Integration time (ms):"),
        W("spinBoxIntegrationTime", "QSpinBox", "horizontalLayout_54"),
        HSpacer("horizontalLayout_54"),
        L("horizontalLayout_55", "QHBoxLayout", "verticalLayout_16"),
        W("label_31", "QLabel", "horizontalLayout_55", "Gain:"),
        W("comboBoxGain", "QComboBox", "horizontalLayout_55"),
        HSpacer("horizontalLayout_55"),
        W("groupBox_21", "QGroupBox", "verticalLayout", "Chain offset"),
        L("horizontalLayout_56", "QHBoxLayout", "groupBox_21"),
        L("horizontalLayout_57", "QHBoxLayout", "horizontalLayout_56"),
        W("label_32", "QLabel", "horizontalLayout_57", "Chain offset selection:"),
        W("comboBoxChainOffsetSelection", "QComboBox", "horizontalLayout_57").Min(150, 0),
        HSpacer("horizontalLayout_56", 16, 20),
        L("horizontalLayout_58", "QHBoxLayout", "horizontalLayout_56"),
        W("label_33", "QLabel", "horizontalLayout_58", "Manual chain offset (mV):"),
        W("spinBoxManualChainOffset", "QSpinBox", "horizontalLayout_58"),
        HSpacer("horizontalLayout_56"),
        L("horizontalLayout_59", "QHBoxLayout", "verticalLayout"),
        HSpacer("horizontalLayout_59"),
        W("pushButtonApply", "QPushButton", "horizontalLayout_59", "Apply"),
        HSpacer("horizontalLayout_59"),
        W("pushButtonCancel", "QPushButton", "horizontalLayout_59", "Cancel"),
        HSpacer("horizontalLayout_59"),

        // Settings
        Page("tabSettings", "tabWidgetSettings", "Settings"),
        L("verticalLayout_8", "QVBoxLayout", "tabSettings"),
        L("horizontalLayout_6", "QHBoxLayout", "verticalLayout_8"),
        W("groupBox_3", "QGroupBox", "horizontalLayout_6", "General"),
        L("verticalLayout_7", "QVBoxLayout", "groupBox_3"),
        L("horizontalLayout_4", "QHBoxLayout", "verticalLayout_7"),
        W("checkBoxAutoScan", "QCheckBox", "horizontalLayout_4", "Auto Scan"),
        HSpacer("horizontalLayout_4"),
        W("groupBox_XferCount", "QGroupBox", "horizontalLayout_6", "Number of images to acquire"),
        L("horizontalLayout_9", "QHBoxLayout", "groupBox_XferCount"),
        W("checkBoxInfiniteImages", "QCheckBox", "horizontalLayout_9", "Infinite"),
        L("horizontalLayout_46", "QHBoxLayout", "horizontalLayout_9"),
        W("label_NumberImages", "QLabel", "horizontalLayout_46", "Number of images"),
        W("spinBoxXferCount", "QSpinBox", "horizontalLayout_46").Min(75, 0),
        HSpacer("horizontalLayout_9", 399, 20),
        W("groupBox_4", "QGroupBox", "verticalLayout_8", "Processing"),
        L("horizontalLayout_8", "QHBoxLayout", "groupBox_4"),
        L("gridLayout_5", "QGridLayout", "horizontalLayout_8"),
        W("tabWidgetProcessing", "QTabWidget", "gridLayout_5").Cell(0, 1, 2),

        Page("tab", "tabWidgetProcessing", "Histogram"),
        L("verticalLayout_10", "QVBoxLayout", "tab"),
        L("horizontalLayout_10", "QHBoxLayout", "verticalLayout_10"),
        L("gridLayout", "QGridLayout", "horizontalLayout_10"),
        W("label_HistoStretchUpperTreshold", "QLabel", "gridLayout", kRange).Cell(1, 2),
        W("label_HistoStretchLowerTreshold", "QLabel", "gridLayout", kRange).Cell(0, 2),
        W("doubleSpinBoxHistoWhite", "QDoubleSpinBox", "gridLayout").Cell(1, 1),
        W("label_8", "QLabel", "gridLayout", "% of pixel clipped to white").Cell(1, 0),
        W("label_7", "QLabel", "gridLayout", "% of pixel clipped to dark").Cell(0, 0),
        W("doubleSpinBoxHistoDark", "QDoubleSpinBox", "gridLayout").Cell(0, 1),
        HSpacer("gridLayout").Cell(0, 3),
        HSpacer("gridLayout").Cell(1, 3),
        VSpacer("verticalLayout_10", 20, 96),

        Page("tab_2", "tabWidgetProcessing", "Sharpness"),
        L("verticalLayout_9", "QVBoxLayout", "tab_2"),
        L("horizontalLayout_11", "QHBoxLayout", "verticalLayout_9"),
        L("gridLayout_2", "QGridLayout", "horizontalLayout_11"),
        HSpacer("gridLayout_2").Cell(3, 3),
        W("label_SharpnessSizeOfMeanMaskHF_2", "QLabel", "gridLayout_2", "Size Mean of Mask HF").Cell(1, 0),
        W("label_SharpnessK", "QLabel", "gridLayout_2", kRange).Cell(2, 2),
        W("doubleSpinBoxSharpnessK", "QDoubleSpinBox", "gridLayout_2").Cell(2, 1),
        W("label_SharpnessSigmaOfGaussianMaskBF", "QLabel", "gridLayout_2", kRange).Cell(3, 2),
        W("label_9", "QLabel", "gridLayout_2", "Strenght").Cell(2, 0),
        W("spinBoxSharpnessSizeOfMeanMaskHF", "QSpinBox", "gridLayout_2").Cell(1, 1),
        W("doubleSpinBoxSharpnessSigmaOfGaussianMaskBF", "QDoubleSpinBox", "gridLayout_2").Cell(3, 1),
        W("label_SharpnessSizeOfMeanMaskBF_2", "QLabel", "gridLayout_2", "Size Mean of Mask BF").Cell(0, 0),
        W("spinBoxSharpnessSizeOfMeanMaskBF", "QSpinBox", "gridLayout_2").Cell(0, 1),
        W("label_SharpnessSizeOfMeanMaskHF", "QLabel", "gridLayout_2", kRange).Cell(1, 2),
        W("label_SharpnessSizeOfMeanMaskBF", "QLabel", "gridLayout_2", kRange).Cell(0, 2),
        W("label_11", "QLabel", "gridLayout_2", "Low pass filter for Low Frequency").Cell(3, 0),
        HSpacer("gridLayout_2").Cell(0, 3),
        HSpacer("gridLayout_2").Cell(1, 3),
        HSpacer("gridLayout_2").Cell(2, 3),
        W("label_12", "QLabel", "gridLayout_2", "Low pass filter for high Frequency").Cell(4, 0),
        W("doubleSpinBoxSharpnessSigmaOfGaussianMaskHF", "QDoubleSpinBox", "gridLayout_2").Cell(4, 1),
        W("label_SharpnessSigmaOfGaussianMaskHF", "QLabel", "gridLayout_2", kRange).Cell(4, 2),
        HSpacer("gridLayout_2").Cell(4, 3),
        VSpacer("verticalLayout_9", 20, 96),

        Page("tab_3", "tabWidgetProcessing", "Contrast / brightness"),
        L("verticalLayout_12", "QVBoxLayout", "tab_3"),
        L("horizontalLayout_14", "QHBoxLayout", "verticalLayout_12"),
        L("gridLayout_3", "QGridLayout", "horizontalLayout_14"),
        W("doubleSpinBoxBrightness", "QDoubleSpinBox", "gridLayout_3").Cell(1, 1),
        W("label_Contrast", "QLabel", "gridLayout_3", kRange).Cell(0, 2),
        W("label_Brightness", "QLabel", "gridLayout_3", kRange).Cell(1, 2),
        W("label_13", "QLabel", "gridLayout_3", "Contrast").Cell(0, 0),
        HSpacer("gridLayout_3").Cell(1, 3),
        W("label_15", "QLabel", "gridLayout_3", "Brightness").Cell(1, 0),
        W("doubleSpinBoxContrast", "QDoubleSpinBox", "gridLayout_3").Cell(0, 1),
        HSpacer("gridLayout_3").Cell(0, 3),
        VSpacer("verticalLayout_12", 20, 70),

        Page("tab_4", "tabWidgetProcessing", "Display"),
        L("verticalLayout_14", "QVBoxLayout", "tab_4"),
        L("horizontalLayout_15", "QHBoxLayout", "verticalLayout_14"),
        L("gridLayout_4", "QGridLayout", "horizontalLayout_15"),
        W("doubleSpinBoxDisplayCurve", "QDoubleSpinBox", "gridLayout_4").Cell(0, 1),
        W("label_21", "QLabel", "gridLayout_4", "Translation").Cell(1, 0),
        W("doubleSpinBoxDisplaySat", "QDoubleSpinBox", "gridLayout_4").Cell(2, 1),
        W("label_DisplayEnhancementSaturation", "QLabel", "gridLayout_4", kRange).Cell(2, 2),
        W("label_19", "QLabel", "gridLayout_4", "Curve").Cell(0, 0),
        W("label_DisplayEnhancementCurve", "QLabel", "gridLayout_4", kRange).Cell(0, 2),
        W("label_25", "QLabel", "gridLayout_4", "Saturation").Cell(2, 0),
        W("doubleSpinBoxDisplayTranslation", "QDoubleSpinBox", "gridLayout_4").Cell(1, 1),
        W("label_DisplayEnhancementTranslation", "QLabel", "gridLayout_4", kRange).Cell(1, 2),
        HSpacer("gridLayout_4").Cell(0, 3),
        HSpacer("gridLayout_4").Cell(1, 3),
        HSpacer("gridLayout_4").Cell(2, 3),
        VSpacer("verticalLayout_14", 20, 70),

        Page("tab_5", "tabWidgetProcessing", "Gamma"),
        L("verticalLayout_15", "QVBoxLayout", "tab_5"),
        L("horizontalLayout_16", "QHBoxLayout", "verticalLayout_15"),
        W("label_34", "QLabel", "horizontalLayout_16", "Gamma"),
        W("doubleSpinBoxGamma", "QDoubleSpinBox", "horizontalLayout_16"),
        W("label_DisplayGamma", "QLabel", "horizontalLayout_16", kRange),
        HSpacer("horizontalLayout_16"),
        VSpacer("verticalLayout_15", 20, 124),

        Page("tab_6", "tabWidgetProcessing", "Flip"),
        L("verticalLayout_17", "QVBoxLayout", "tab_6"),
        L("horizontalLayout_3", "QHBoxLayout", "verticalLayout_17"),
        W("comboBoxImageFlip", "QComboBox", "horizontalLayout_3"),
        HSpacer("horizontalLayout_3", 13, 20),
        VSpacer("verticalLayout_17", 20, 124),

        Page("tab_7", "tabWidgetProcessing", "Rotation"),
        L("verticalLayout_18", "QVBoxLayout", "tab_7"),
        L("horizontalLayout_12", "QHBoxLayout", "verticalLayout_18"),
        W("comboBoxImageRotation", "QComboBox", "horizontalLayout_12"),
        HSpacer("horizontalLayout_12"),
        VSpacer("verticalLayout_18", 20, 124),

        L("verticalLayout_4", "QVBoxLayout", "gridLayout_5").Cell(0, 0, 2),
        W("checkBoxHistogram", "QCheckBox", "verticalLayout_4", "Histogram"),
        W("checkBoxSharpness", "QCheckBox", "verticalLayout_4", "Sharpness"),
        W("checkBoxContrast", "QCheckBox", "verticalLayout_4", "Contrast / brightness"),
        W("checkBoxDisplay", "QCheckBox", "verticalLayout_4", "Display"),
        W("checkBoxInversion", "QCheckBox", "verticalLayout_4", "Inversion"),
        W("checkBoxGammaCorrection", "QCheckBox", "verticalLayout_4", "Gamma correction"),
        W("checkBoxImageFlip", "QCheckBox", "verticalLayout_4", "Flip"),
        W("checkBoxImageRotation", "QCheckBox", "verticalLayout_4", "Rotation"),
        W("label_3", "QLabel", "verticalLayout_4", "! Top to bottom execution"),
        W("groupBox_5", "QGroupBox", "verticalLayout_8", "Banks Preset"),
        L("horizontalLayout_13", "QHBoxLayout", "groupBox_5"),
        HSpacer("horizontalLayout_13"),
        W("label_4", "QLabel", "horizontalLayout_13", "Current bank"),
        W("comboBoxCurrentBank", "QComboBox", "horizontalLayout_13"),
        HSpacer("horizontalLayout_13", 72, 20),
        W("pushButtonLoadBank", "QPushButton", "horizontalLayout_13", "Load"),
        HSpacer("horizontalLayout_13", 73, 20),
        W("pushButtonSaveBank", "QPushButton", "horizontalLayout_13", "Save"),
        HSpacer("horizontalLayout_13", 72, 20),

        // Image acquisition
        W("groupBox_ImageAcquisition", "QGroupBox", "verticalLayout_20", "Image acquisition"),
        L("horizontalLayout_2", "QHBoxLayout", "groupBox_ImageAcquisition"),
        L("verticalLayout_6", "QVBoxLayout", "horizontalLayout_2"),
        L("horizontalLayout", "QHBoxLayout", "verticalLayout_6"),
        W("label_2", "QLabel", "horizontalLayout", "Number of images to acquire"),
        W("lineEditXferCount", "QLineEdit", "horizontalLayout").Max(100, QWIDGETSIZE_MAX),
        HSpacer("horizontalLayout"),
        L("horizontalLayout_22", "QHBoxLayout", "verticalLayout_6"),
        W("label_NumberOfImages", "QLabel", "horizontalLayout_22", "Number of images acquired"),
        W("lineEditNbImagesAcquired", "QLineEdit", "horizontalLayout_22").Max(100, QWIDGETSIZE_MAX),
        HSpacer("horizontalLayout_22"),
        W("label", "QLabel", "horizontalLayout_22", "Sensor State"),
        W("lineEditSensorState", "QLineEdit", "horizontalLayout_22").Max(75, QWIDGETSIZE_MAX),
        HSpacer("horizontalLayout_22"),
        W("groupBox_2", "QGroupBox", "horizontalLayout_2", "Ready to send Xray ?"),
        L("verticalLayout_5", "QVBoxLayout", "groupBox_2"),
        W("labelXrayReady", "QLabel", "verticalLayout_5"),

        // Buttons
        L("horizontalLayout_5", "QHBoxLayout", "verticalLayout_20"),
        HSpacer("horizontalLayout_5"),
        W("pPushButton_Scan", "QPushButton", "horizontalLayout_5", "Scan"),
        W("pPushButton_Save", "QPushButton", "horizontalLayout_5", "Save"),
        W("pPushButton_Cancel", "QPushButton", "horizontalLayout_5", "Cancel"),
        W("pPushButton_Help", "QPushButton", "horizontalLayout_5", "Help"),
        W("pPushButton_About", "QPushButton", "horizontalLayout_5", "About"),
        HSpacer("horizontalLayout_5"),
    };
    // Returns a reference to the static table, which stays valid for the whole run. Callers read
    // it and must not expect a copy of their own.
    return items;
}
// clang-format on

} // namespace qvtest
