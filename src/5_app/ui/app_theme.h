#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <QUrl>
#include <QQmlEngine>

// The application's one look: a dark, blue-accented theme readable on a TV at a distance.
//
// QML: colour roles (`AppTheme.background`, `.primary`, `.focus`, ...) and their translucent
// variants through `AppTheme.alpha(AppTheme.error, 0.8)` (no colour literals in QML), the decoration values
// (`.cardRadius`, `.cardBorder` already at 30 %, `.inputBorder` at 50 %), the typefaces
// (`.fontFamily` "Inter", `.iconFamily` "Material Icons": icons are written by ligature name,
// e.g. Text { font.family: AppTheme.iconFamily; text: "arrow_back" }), and the text styles as
// fonts in the scaled text unit, which follow every resize:
//   displayLarge/Medium/Small (24/22/20, bold), headlineLarge/Medium/Small (18/17/16, 600),
//   titleLarge/Medium (15/14, 500), titleSmall (13), bodyLarge/Medium/Small (14/13/12),
//   button (15, 600).
// Their colour is `text` (white) except titleSmall and bodyMedium (`textSecondary`) and
// bodySmall (`textTertiary`). `layoutScale` is how much those styles have grown against a
// 1280×720 window: fixed sizes and gaps written for 1280×720 times it grow with the text.
//
// Buttons take their colours from one table, by tone, outline and focus:
// `buttonFill(tone, outlined, focused)`, `buttonLabel(...)`, `buttonBorder(...)`. Resting
// buttons are dark fills (or a grey outline) with white labels; a focused button turns to the
// tone's light colour with a dark label, so focus is never a matter of shade, and every label
// stays at 4.5:1 or more against what is behind it.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background MEMBER m_background CONSTANT)
    Q_PROPERTY(QColor backgroundTop MEMBER m_backgroundTop CONSTANT)
    Q_PROPERTY(QColor primary MEMBER m_primary CONSTANT)
    Q_PROPERTY(QColor primaryDark MEMBER m_primaryDark CONSTANT)
    Q_PROPERTY(QColor focus MEMBER m_focus CONSTANT)
    Q_PROPERTY(QColor error MEMBER m_error CONSTANT)
    Q_PROPERTY(QColor surface MEMBER m_surface CONSTANT)
    Q_PROPERTY(QColor border MEMBER m_border CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER m_cardBorder CONSTANT)
    Q_PROPERTY(QColor inputBorder MEMBER m_inputBorder CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER m_textSecondary CONSTANT)
    Q_PROPERTY(QColor textTertiary MEMBER m_textTertiary CONSTANT)
    Q_PROPERTY(QColor hint MEMBER m_hint CONSTANT)
    Q_PROPERTY(QColor text MEMBER m_text CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER m_onPrimary CONSTANT)
    // Content on a light (white) button.
    Q_PROPERTY(QColor onLight MEMBER m_onLight CONSTANT)
    // The M3U login's accent.
    Q_PROPERTY(QColor playlistAccent MEMBER m_playlistAccent CONSTANT)
    // The darker brand panel beside a login form.
    Q_PROPERTY(QColor panel MEMBER m_panel CONSTANT)
    // The player's bottom sheets.
    Q_PROPERTY(QColor sheet MEMBER m_sheet CONSTANT)
    // Black and white, used translucent: dimming behind overlays, faint fills and borders.
    Q_PROPERTY(QColor scrim MEMBER m_scrim CONSTANT)
    Q_PROPERTY(QColor veil MEMBER m_veil CONSTANT)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    // The application logo (square), for QML images; C++ painters read logoResource().
    Q_PROPERTY(QUrl logo READ logo CONSTANT)

    Q_PROPERTY(qreal cardRadius MEMBER m_cardRadius CONSTANT)
    Q_PROPERTY(qreal inputRadius MEMBER m_inputRadius CONSTANT)
    Q_PROPERTY(qreal inputPaddingH MEMBER m_inputPaddingH CONSTANT)
    Q_PROPERTY(qreal inputPaddingV MEMBER m_inputPaddingV CONSTANT)
    Q_PROPERTY(qreal buttonRadius MEMBER m_buttonRadius CONSTANT)
    Q_PROPERTY(qreal buttonPaddingH MEMBER m_buttonPaddingH CONSTANT)
    Q_PROPERTY(qreal buttonPaddingV MEMBER m_buttonPaddingV CONSTANT)

    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY stylesChanged)
    Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY stylesChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY stylesChanged)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY stylesChanged)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY stylesChanged)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY stylesChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY stylesChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY stylesChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY stylesChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY stylesChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY stylesChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY stylesChanged)
    Q_PROPERTY(QFont button READ button NOTIFY stylesChanged)
    Q_PROPERTY(qreal layoutScale READ layoutScale NOTIFY stylesChanged)
public:
    enum ButtonTone { PrimaryTone, PlaylistTone, DangerTone, NeutralTone };
    Q_ENUM(ButtonTone)
    struct ButtonLook
    {
        QColor fill, label, border;
    };
    static ButtonLook buttonLook(ButtonTone tone, bool outlined, bool focused);
    Q_INVOKABLE static QColor buttonFill(int tone, bool outlined, bool focused);
    Q_INVOKABLE static QColor buttonLabel(int tone, bool outlined, bool focused);
    Q_INVOKABLE static QColor buttonBorder(int tone, bool outlined, bool focused);
    // What buttons, cards and dialogs are drawn on.
    QList<QColor> grounds() const { return {m_background, m_backgroundTop, m_surface, m_panel, m_sheet}; }

    static AppTheme *instance();
    static AppTheme *create(QQmlEngine *, QJSEngine *);

    static QString fontFamily() { return QStringLiteral("Inter"); }
    static QString iconFamily() { return QStringLiteral("Material Icons"); }
    static QString logoResource() { return QStringLiteral(":/Tessel/assets/images/logo.png"); }
    static QUrl logo() { return QUrl(QStringLiteral("qrc") + logoResource()); }

    QColor background() const { return m_background; }
    QColor backgroundTop() const { return m_backgroundTop; }
    QColor text() const { return m_text; }

    // `color` with its alpha replaced by `alpha` (0 to 1).
    Q_INVOKABLE static QColor alpha(const QColor &color, qreal alpha);
    // The speed test's ring by SpeedTest::Band: red, orange, blue, light green, the accent blue.
    Q_INVOKABLE QColor speedColor(int band) const;

    QFont displayLarge() const { return style(24, QFont::Bold); }
    QFont displayMedium() const { return style(22, QFont::Bold); }
    QFont displaySmall() const { return style(20, QFont::Bold); }
    QFont headlineLarge() const { return style(18, QFont::DemiBold); }
    QFont headlineMedium() const { return style(17, QFont::DemiBold); }
    QFont headlineSmall() const { return style(16, QFont::DemiBold); }
    QFont titleLarge() const { return style(15, QFont::Medium); }
    QFont titleMedium() const { return style(14, QFont::Medium); }
    QFont titleSmall() const { return style(13, QFont::Normal); }
    QFont bodyLarge() const { return style(14, QFont::Normal); }
    QFont bodyMedium() const { return style(13, QFont::Normal); }
    QFont bodySmall() const { return style(12, QFont::Normal); }
    QFont button() const { return style(15, QFont::DemiBold); }
    qreal layoutScale() const;

Q_SIGNALS:
    void stylesChanged();

private:
    AppTheme();
    // A font of the theme's typeface at `size` scaled text units for the current window.
    QFont style(qreal size, QFont::Weight weight) const;

    QColor m_background{0xFF0F172A};
    QColor m_backgroundTop{0xFF0A0F1A};
    QColor m_primary{0xFF3B82F6};
    QColor m_primaryDark{0xFF2563EB};
    QColor m_focus{0xFF60A5FA};
    QColor m_error{0xFFEF4444};
    QColor m_surface{0xFF1E293B};
    QColor m_border{0xFF374151};
    QColor m_cardBorder{QColor::fromRgba(0x4D374151)};  // border at 30 %
    QColor m_inputBorder{QColor::fromRgba(0x80374151)}; // border at 50 %
    QColor m_textSecondary{0xFF9CA3AF};
    QColor m_textTertiary{0xFF6B7280};
    QColor m_hint{0xFF4B5563};
    QColor m_text{Qt::white};
    QColor m_onPrimary{Qt::black};
    QColor m_onLight{0xFF050505};
    QColor m_playlistAccent{0xFFF97316};
    QColor m_panel{0xFF111827};
    QColor m_sheet{0xFF1E1E1E};
    QColor m_scrim{Qt::black};
    QColor m_veil{Qt::white};

    qreal m_cardRadius{16};
    qreal m_inputRadius{12};
    qreal m_inputPaddingH{16};
    qreal m_inputPaddingV{14};
    qreal m_buttonRadius{12};
    qreal m_buttonPaddingH{24};
    qreal m_buttonPaddingV{14};
};
