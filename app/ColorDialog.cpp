/*
 * Runs the system colour chooser and reports colours to its owner while it is still open. Choose
 * puts the CHOOSECOLORW record and a ColorDialogContext on its stack and blocks in the chooser;
 * the hook catches the record at WM_INITDIALOG and keeps it in g_current. From then on the hook
 * writes edits and trackbar moves into these two, and LivePreview reads them to build the colour
 * it sends. After the chooser returns, Choose drops g_current and takes the final colour from the
 * same two. There is one global, so only one dialog can be served at a time.
 */
#include "app/ColorDialog.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "foundation/Localization.h"

namespace ColorDialog {

namespace {

ChooseColorFunction g_chooseColor = &ChooseColorW;

// The record of the dialog most recently initialised; used only while a dialog is open.
CHOOSECOLORW* g_current = nullptr;

// Null until WM_INITDIALOG has stored the record and again after Choose has cleared it, so callers
// must check.
ColorDialogContext* Context() {
    return g_current ? reinterpret_cast<ColorDialogContext*>(g_current->lCustData) : nullptr;
}

// The leading digits of a control's text (at most 16 characters), 0 when there are none.
int ReadNumber(HWND dialog, int id) {
    wchar_t text[17] = {};
    GetDlgItemTextW(dialog, id, text, 17);
    long value = 0;
    // The bound keeps the value at 999999 or less, so it cannot overflow; "12a" gives 12.
    for (const wchar_t* p = text; *p >= L'0' && *p <= L'9' && value < 100000; ++p)
        value = value * 10 + (*p - L'0');
    return static_cast<int>(value);
}

void SetNumber(HWND dialog, int id, int value) {
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    SetDlgItemTextW(dialog, id, text);
}

D2D1_COLOR_F ColorOf(COLORREF rgb, int opacity) {
    return D2D1::ColorF(static_cast<float>(GetRValue(rgb)) / 255.0f, static_cast<float>(GetGValue(rgb)) / 255.0f,
                        static_cast<float>(GetBValue(rgb)) / 255.0f, static_cast<float>(opacity) / 255.0f);
}

// Sends the colour now shown to the owner and puts it on the button's swatch.
void LivePreview() {
    ColorDialogContext* context = Context();
    if (!context)
        return;
    // Lives on this stack: SendMessageW waits for the owner, which must copy the colour before it
    // returns.
    D2D1_COLOR_F color = ColorOf(g_current->rgbResult, context->opacity);
    SendMessageW(g_current->hwndOwner, WM_COMMAND, static_cast<WPARAM>(context->command),
                 reinterpret_cast<LPARAM>(&color));
    if (context->button)
        context->button->SetSwatchColor(color.r, color.g, color.b, color.a);
}

void CentreOverOwner(HWND dialog) {
    const HWND parent = GetParent(dialog);
    RECT parentClient = {}, own = {};
    GetClientRect(parent, &parentClient);
    GetWindowRect(dialog, &own);
    POINT point = {((parentClient.right - parentClient.left) - (own.right - own.left)) / 2,
                   ((parentClient.bottom - parentClient.top) - (own.bottom - own.top)) / 2};
    ClientToScreen(parent, &point);
    SetWindowPos(dialog, nullptr, point.x, point.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
}

void Localize(HWND dialog) {
    SetWindowTextW(dialog, GetLocalizedString(L"Color").c_str());
    static const struct {
        int id;
        const wchar_t* key;
    } texts[] = {
        {65534, L"Basic colors:"},
        {65535, L"Custom colors:"},
        {729, L"Opacity:"},
        {719, L"Define Custom Colors >>"},
        {IDOK, L"OK"},
        {IDCANCEL, L"Cancel"},
        {1038, L"Help"},
        {730, L"Color left"},
        {731, L"Color right"},
        {723, L"Hue:"},
        {724, L"Sat:"},
        {725, L"Lum:"},
        {726, L"Red:"},
        {727, L"Green:"},
        {728, L"Blue:"},
        {712, L"Add to Custom Colors"},
    };
    for (const auto& text : texts)
        SetWindowTextW(GetDlgItem(dialog, text.id), GetLocalizedString(text.key).c_str());
}

} // namespace

ChooseColorFunction SetChooseColorFunction(ChooseColorFunction function) {
    ChooseColorFunction previous = g_chooseColor;
    g_chooseColor = function ? function : &ChooseColorW;
    return previous;
}

UINT_PTR CALLBACK ColorDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        CentreOverOwner(dialog);
        Localize(dialog);
        const HWND trackbar = GetDlgItem(dialog, kOpacityTrackbarId);
        // The range comes before the position, since a trackbar starts with 0 to 100 and would cut
        // a higher opacity down to 100.
        SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        // From here on Context finds the record; a message that reaches the hook earlier stores
        // nothing and sends nothing.
        g_current = reinterpret_cast<CHOOSECOLORW*>(lParam);
        if (ColorDialogContext* context = Context()) {
            SetNumber(dialog, kOpacityEditId, context->opacity);
            SendMessageW(trackbar, TBM_SETPOS, TRUE, context->opacity);
        }
        break;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kRedEditId || id == kGreenEditId || id == kBlueEditId) {
            if (!g_current)
                break;
            const BYTE v = static_cast<BYTE>(ReadNumber(dialog, id));
            const COLORREF rgb = g_current->rgbResult;
            // The choice below picks a reference to one component: 200 typed in the green edit
            // over RGB(10, 20, 30) gives RGB(10, 200, 30). The record itself must change, because
            // LivePreview takes the colour from there.
            BYTE r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
            (id == kRedEditId ? r : id == kGreenEditId ? g : b) = v;
            g_current->rgbResult = RGB(r, g, b);
        } else if (id == kOpacityEditId && HIWORD(wParam) == EN_CHANGE) {
            int v = ReadNumber(dialog, id);
            if (v > 255) {
                v = 255;
                // Writing the edit raises EN_CHANGE again inside this call. The nested pass reads
                // 255, skips this branch and ends, so a typed 300 settles at 255.
                SetNumber(dialog, id, v);
            }
            SendDlgItemMessageW(dialog, kOpacityTrackbarId, TBM_SETPOS, TRUE, v);
            // A typed opacity counts like one chosen with the trackbar: OK keeps it.
            if (ColorDialogContext* context = Context())
                context->opacity = v;
        }
        break;
    }
    case WM_HSCROLL: {
        int position = -1;
        switch (LOWORD(wParam)) {
        case TB_THUMBPOSITION:
        case TB_THUMBTRACK:
            // The high word holds the position for the two thumb codes alone. When any other move
            // ends, such as one by keyboard, the trackbar itself is asked.
            position = HIWORD(wParam);
            break;
        case TB_ENDTRACK:
            position = static_cast<int>(SendDlgItemMessageW(dialog, kOpacityTrackbarId, TBM_GETPOS, 0, 0));
            break;
        default:
            break;
        }
        ColorDialogContext* context = Context();
        if (position < 0 || !context)
            break;
        SetNumber(dialog, kOpacityEditId, position);
        context->opacity = position;
        LivePreview();
        break;
    }
    // The record is sampled on these mouse messages whether or not it changed, so the owner can
    // get the same colour many times.
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        LivePreview();
        break;
    default:
        break;
    }
    return 0;
}

bool Choose(HWND owner, IButton* button, WORD command, COLORREF* customColors, D2D1_COLOR_F* color) {
    if (!color)
        return false;
    const D2D1_COLOR_F c = *color;
    // Truncates instead of rounding: a component of 0.5 gives 127.5 and is stored as 127.
    const COLORREF rgb =
        RGB(static_cast<BYTE>(static_cast<int>(c.r * 255.0f)), static_cast<BYTE>(static_cast<int>(c.g * 255.0f)),
            static_cast<BYTE>(static_cast<int>(c.b * 255.0f)));
    ColorDialogContext context;
    context.opacity = static_cast<int>(c.a * 255.0f);
    context.command = command;
    context.button = button;

    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    // The record declares this field as HWND, but with CC_ENABLETEMPLATE it carries the module
    // that holds the template.
    choose.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
    choose.rgbResult = rgb;
    choose.lpCustColors = customColors;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    choose.lCustData = reinterpret_cast<LPARAM>(&context);
    choose.lpfnHook = ColorDialogHookProc;
    choose.lpTemplateName = MAKEINTRESOURCEW(kTemplateId);

    const BOOL chosen = g_chooseColor(&choose);
    // The record lives on this stack: nothing may reach it once the dialog is gone.
    if (g_current == &choose)
        g_current = nullptr;
    // The owner may already have taken preview colours by now; nothing here sends the old one
    // back.
    if (!chosen)
        return false;
    *color = ColorOf(choose.rgbResult, context.opacity);
    return true;
}

} // namespace ColorDialog
