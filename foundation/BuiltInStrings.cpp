/*
 * Holds the English interface texts as constant tables and hands each one out as a pointer with a
 * row count. Two tables use the English text itself as the key and leave the text null; the other
 * three use identifier keys and spell the text out. The arrays are static constant data, so the
 * returned pointers stay valid for the whole run and callers free nothing. A row added to an array
 * is counted without further changes.
 */
#include "foundation/BuiltInStrings.h"

// Generated once from the English tables; the shipped en.lproj files hold the same texts.

namespace {

// Here the key is also the text shown, so correcting the wording changes the key: code that looks
// up the old string, and translations filed under it, would no longer match. Spaces and
// punctuation count too, as in the space before the question mark of "Will Stop Self Timer ?". The
// first row must stay identical to kDurationFormatKey and keep its three %d in the order hours,
// minutes, seconds; 3725 seconds, split into 1, 2 and 5, reads "1 hours 2 minutes 5 seconds".
const BuiltInText kLocalizable[] = {
    {L"%d hours %d minutes %d seconds", nullptr},
    {L"Brightness", nullptr},
    {L"Choose Save Location", nullptr},
    {L"Device was disconnected", nullptr},
    {L"Export image file", nullptr},
    {L"Flip Horizontal", nullptr},
    {L"Flip Vertical", nullptr},
    {L"Freeze", nullptr},
    {L"Import image file", nullptr},
    {L"No", nullptr},
    {L"Open file", nullptr},
    {L"Reconnect and try again.", nullptr},
    {L"Rotate", nullptr},
    {L"Save Image", nullptr},
    {L"Start Preview", nullptr},
    {L"Start Recording", nullptr},
    {L"Stop Recording", nullptr},
    {L"Will Stop Self Timer ?", nullptr},
    {L"Will you stop recording ?", nullptr},
    {L"Yes", nullptr},
    {L"Zoom", nullptr},
    {L"Zoom In", nullptr},
    {L"Zoom Out", nullptr},
    {L"On", nullptr},
    {L"Off", nullptr},
    {L"Recording Stopped", nullptr},
    {L"Sound Stopped", nullptr},
    {L"The recording goes on without sound.", nullptr},
    {L"WB Temp", nullptr},
    {L"WB Mode", nullptr},
    {L"Auto", nullptr},
    {L"Manual", nullptr},
    {L"The software does not support USB 1.0/1.1. Please use USB2.0 or above USB port.", nullptr},
    {L"Cannot record into this folder. Please choose another folder in Settings.", nullptr},
    {L"Snapshot not saved: the folder cannot be made", nullptr},
    {L"Snapshot not saved: the file cannot be written", nullptr},
    {L"Snapshot not saved: there is no picture yet", nullptr},
    {L"The interval snapshots have stopped.", nullptr},
    {L"Snapshots and recordings cannot be saved in this folder. Please choose another folder.", nullptr},
    {L"The camera could not be opened", nullptr},
    {L"No camera is connected", nullptr},
    {L"This file cannot be played.", nullptr},
};

// Keyed by the English text like kLocalizable. The colons and the ">>" belong to the keys, so a
// lookup for "Hue" without its colon does not match the row "Hue:".
const BuiltInText kColorPick[] = {
    {L"Color", nullptr},
    {L"Basic colors:", nullptr},
    {L"Custom colors:", nullptr},
    {L"Opacity:", nullptr},
    {L"Define Custom Colors >>", nullptr},
    {L"OK", nullptr},
    {L"Cancel", nullptr},
    {L"Help", nullptr},
    {L"Color left", nullptr},
    {L"Color right", nullptr},
    {L"Hue:", nullptr},
    {L"Sat:", nullptr},
    {L"Lum:", nullptr},
    {L"Red:", nullptr},
    {L"Green:", nullptr},
    {L"Blue:", nullptr},
    {L"Add to Custom Colors", nullptr},
};

// The keys are an object identifier, a dot and the name of the property that takes the text: title
// for a caption, ibShadowedToolTip for a tooltip. The text must be given in every row, because a
// null would put the raw identifier on screen. Wording can change here without touching the key.
// Some texts, such as "Zoom In", "Brightness" and "Open file", also stand in kLocalizable under a
// key of their own, so a change of wording has to be made in both places.
const BuiltInText kMainMenu[] = {
    {L"1Xt-HY-uBw.title", L"Pellatix Pro"},
    {L"5kV-Vb-QxS.title", L"About Pellatix Pro"},
    {L"00t-ip-TwH.ibShadowedToolTip", L"Live Mode"},
    {L"vvo-0d-bhW.ibShadowedToolTip", L"Playback Mode"},
    {L"5ou-K1-KaT.ibShadowedToolTip", L"Drawing mode"},
    {L"hDA-Uf-iZB.ibShadowedToolTip", L"About"},
    {L"eri-n4-5K7.ibShadowedToolTip", L"Undo"},
    {L"O7Z-yE-LuM.ibShadowedToolTip", L"Redo"},
    {L"VTY-sj-aZm.ibShadowedToolTip", L"Erase all/selection"},
    {L"Ef5-kv-RD1.ibShadowedToolTip", L"Snapshot with your drawing"},
    {L"rIj-Kg-o7C.ibShadowedToolTip", L"Import an image file"},
    {L"3Bm-tf-ncm.ibShadowedToolTip", L"Export your drawing"},
    {L"MJQ-yR-YhY.ibShadowedToolTip", L"Freeze the live view"},
    {L"98s-Uq-BBd.ibShadowedToolTip", L"Interval Timer Shooting"},
    {L"AM5-MI-VDN.ibShadowedToolTip", L"Flip vertically"},
    {L"4HC-M6-jHH.ibShadowedToolTip", L"Flip horizontally"},
    {L"PaP-rg-Tck.ibShadowedToolTip", L"White Balance"},
    {L"kQI-r5-Rme.title", L"White Balance"},
    {L"NTc-9z-vor.title", L"Auto"},
    {L"rlK-GF-9GW.ibShadowedToolTip", L"Freehand"},
    {L"5HY-Tz-KGK.ibShadowedToolTip", L"Arrow"},
    {L"yYT-eq-rbg.ibShadowedToolTip", L"Eraser"},
    {L"hdF-Ha-bJv.ibShadowedToolTip", L"Line"},
    {L"Bvg-jv-XVE.ibShadowedToolTip", L"Rectangle"},
    {L"xrG-Mo-dmX.ibShadowedToolTip", L"Ellipse"},
    {L"rix-Gh-Qb4.ibShadowedToolTip", L"Text"},
    {L"HoW-U7-Gkr.ibShadowedToolTip", L"Selection"},
    {L"wCr-tE-olk.ibShadowedToolTip", L"Cut Out"},
    {L"qK5-JY-tTs.ibShadowedToolTip", L"Duplicate"},
    {L"tfg-oN-jLy.ibShadowedToolTip", L"Setting"},
    {L"Nvt-kJ-GxR.ibShadowedToolTip", L"Record / Stop"},
    {L"1Mg-pb-JXp.ibShadowedToolTip", L"Auto focus"},
    {L"WqB-lw-VEo.ibShadowedToolTip", L"Zoom Out"},
    {L"elP-l3-u0i.ibShadowedToolTip", L"Zoom In"},
    {L"TNX-Nf-CZV.ibShadowedToolTip", L"Brightness"},
    {L"ey5-aO-vcO.ibShadowedToolTip", L"Rotate"},
    {L"T1e-EI-riC.ibShadowedToolTip", L"Open file"},
    {L"EN4-zG-JBy.ibShadowedToolTip", L"Play / Pause"},
    {L"bvp-xY-akd.ibShadowedToolTip", L"Volume"},
    {L"9SA-yf-aE8.ibShadowedToolTip", L"Aspect Ratio"},
    {L"9Fr-fK-5Ok.ibShadowedToolTip", L"White board"},
    {L"Iiv-up-qj6.ibShadowedToolTip", L"Black board"},
    {L"NsO-bf-I5f.ibShadowedToolTip", L"Width"},
    {L"a7P-Vm-crK.ibShadowedToolTip", L"Ink Color"},
    {L"3R6-Lx-fq7.ibShadowedToolTip", L"Fill Color"},
    {L"Sr9-Ol-s5j.ibShadowedToolTip", L"Fonts"},
    {L"UeF-S7-l41.ibShadowedToolTip", L"Show / Hide Toolbar"},
    {L"lqW-xM-9jm.title", L"Copy"},
    {L"zlr-uF-yTw.title", L"Paste"},
    {L"LVH-vr-clz.title", L"Cut"},
};

// Identifier keys as in kMainMenu. "Device" and "Format" each occur twice under different
// identifiers, so a text does not point back to one row: look up by key, and translate each row on
// its own.
const BuiltInText kDeviceSettings[] = {
    {L"7QF-Eh-0OU.title", L"Device"},
    {L"CUd-dd-bVb.title", L"High"},
    {L"F0z-JX-Cv5.title", L"Setting"},
    {L"IAb-VO-SKT.title", L"Frame rate"},
    {L"PCv-Vg-Nw7.title", L"Medium"},
    {L"SXd-zj-wCI.title", L"Save location"},
    {L"azu-9g-mAF.title", L"Audio"},
    {L"fcd-X0-Xcd.title", L"Start Preview"},
    {L"kVu-yY-Z83.title", L"Flicker"},
    {L"rCb-sC-LL3.title", L"Device"},
    {L"sJO-CK-I5M.title", L"Low"},
    {L"sdx-lr-k38.title", L"Choose"},
    {L"sgh-ux-r7K.title", L"Video"},
    {L"ssg-FQ-RvL.title", L"Format"},
    {L"txs-QC-v8s.title", L"Format"},
    {L"ukH-2O-3LJ.title", L"Close"},
    {L"vcV-Ku-baL.title", L"Quality"},
    {L"hkt-E0-x1j.title", L"System Preferences"},
    {L"jPJ-pY-7W2.title", L"Language"},
    {L"kvB-co-OOI.title", L"(You must restart the application to take effect.)"},
    {L"e4u-Ot-phP.title", L"(System Default)"},
    {L"w5b-Rt-zuZ.title", L"English"},
};

// Identifier keys again, two rows to a line. The object 8dT-Sj-gZQ has two rows, title "Run" and
// alternateTitle "Pause", so the part after the dot is needed to tell them apart.
const BuiltInText kIntervalTimer[] = {
    {L"8dT-Sj-gZQ.alternateTitle", L"Pause"}, {L"8dT-Sj-gZQ.title", L"Run"},
    {L"N1r-Cf-mRY.title", L"Progress"},       {L"cjg-xj-usJ.title", L"seconds"},
    {L"dV1-uc-Wh9.title", L"Total Count"},    {L"gUh-Ij-Wa5.title", L"Interval Time"},
    {L"jRD-MR-XuB.title", L"hours"},          {L"k9W-bp-SKk.title", L"minutes"},
    {L"pfg-mb-dAq.title", L"Required Time"},  {L"vAh-k0-CfV.title", L"Interval Timer"},
};

} // namespace

BuiltInTable BuiltInLocalizableStrings() {
    // The division gives the number of rows only while kLocalizable is a true array in this scope;
    // through a pointer, sizeof would measure the pointer instead.
    return {kLocalizable, sizeof(kLocalizable) / sizeof(kLocalizable[0])};
}
BuiltInTable BuiltInColorPickStrings() {
    return {kColorPick, sizeof(kColorPick) / sizeof(kColorPick[0])};
}
BuiltInTable BuiltInMainMenuStrings() {
    // The result is a small struct returned by value; the rows themselves are not copied.
    return {kMainMenu, sizeof(kMainMenu) / sizeof(kMainMenu[0])};
}
BuiltInTable BuiltInDeviceSettingsStrings() {
    return {kDeviceSettings, sizeof(kDeviceSettings) / sizeof(kDeviceSettings[0])};
}
BuiltInTable BuiltInIntervalTimerStrings() {
    // With ten rows, the array's size divided by the size of one row gives a count of 10.
    return {kIntervalTimer, sizeof(kIntervalTimer) / sizeof(kIntervalTimer[0])};
}
