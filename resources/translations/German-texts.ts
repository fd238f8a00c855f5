<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <location filename="../../foundation/auxwidgets.cpp" line="194"/>
        <source>Custom</source>
        <comment>11125</comment>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <location filename="../../foundation/errors.cpp" line="73"/>
        <location filename="../../foundation/errors.cpp" line="88"/>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="435"/>
        <location filename="../../settings_ui/equalizer.cpp" line="901"/>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="571"/>
        <source>Error</source>
        <comment>10315</comment>
        <translation>Fehler</translation>
    </message>
    <message>
        <location filename="../../foundation/errors.cpp" line="93"/>
        <location filename="../../foundation/longoperation.cpp" line="36"/>
        <location filename="../../app/mdifactory.cpp" line="93"/>
        <source>Unknown Error</source>
        <comment>10155</comment>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="178"/>
        <source>%1 already exists. Do you want to replace it?</source>
        <comment>93103</comment>
        <translation>%1 ist bereits vorhanden. Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="265"/>
        <source>WAVE &amp; MP3 files</source>
        <comment>94400</comment>
        <translation>WAV- und MP3-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="266"/>
        <source>MPEG files</source>
        <comment>94401</comment>
        <translation>MPEG-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="267"/>
        <source>Audio Interchange File Format</source>
        <comment>94402</comment>
        <translation>AIFF-Dateien (Audio Interchange File Format)</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="268"/>
        <source>NeXT/Sun Format files</source>
        <comment>94403</comment>
        <translation>NeXT/Sun-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="269"/>
        <source>Berkeley/IRCAM/CARL Sound files</source>
        <comment>94404</comment>
        <translation>Berkeley/IRCAM/CARL-Klangdateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="270"/>
        <source>Audio Visual Research AVR format</source>
        <comment>94405</comment>
        <translation>AVR-Dateien (Audio Visual Research)</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="271"/>
        <source>Amiga IFF/8SVX Interchangeable File Format</source>
        <comment>94406</comment>
        <translation>Amiga-IFF/8SVX-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="272"/>
        <source>FLAC files</source>
        <comment>94407</comment>
        <translation>FLAC-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="273"/>
        <source>Ogg Vorbis and Opus files</source>
        <comment>94408</comment>
        <translation>Ogg-Vorbis- und Opus-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="274"/>
        <source>Core Audio, Wave64 and RF64 files</source>
        <comment>94409</comment>
        <translation>Core-Audio-, Wave64- und RF64-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="278"/>
        <source>All supported files</source>
        <comment>11486</comment>
        <translation>Alle unterstützten Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="279"/>
        <source>All supported audio files</source>
        <comment>20335</comment>
        <translation>Alle unterstützten Audiodateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="281"/>
        <source>Wave Files</source>
        <comment>94410</comment>
        <translation>WAV-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="286"/>
        <source>MIDI Files</source>
        <comment>94411</comment>
        <translation>MIDI-Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/filedialog.cpp" line="292"/>
        <source>All Files</source>
        <comment>01407</comment>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <location filename="../../foundation/longoperation.cpp" line="32"/>
        <location filename="../../foundation/longoperationform.cpp" line="107"/>
        <location filename="../../foundation/progressseries.cpp" line="43"/>
        <location filename="../../recognition/tuning.cpp" line="271"/>
        <location filename="../../app/conversiontask.cpp" line="147"/>
        <source>The operation was canceled by user.</source>
        <comment>10154</comment>
        <translation>Der Vorgang wurde vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <location filename="../../foundation/longoperationform.cpp" line="173"/>
        <location filename="../../foundation/longoperationform.cpp" line="322"/>
        <source>Pause</source>
        <comment>10157</comment>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../../foundation/longoperationform.cpp" line="322"/>
        <source>Resume</source>
        <comment>10156</comment>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <location filename="../../foundation/numberbox.cpp" line="53"/>
        <source>Enter a whole number from %1 to %2.</source>
        <comment>96100</comment>
        <translation>Geben Sie eine ganze Zahl von %1 bis %2 ein.</translation>
    </message>
    <message>
        <location filename="../../foundation/processfolders.cpp" line="388"/>
        <source>recordings %1</source>
        <comment>95201</comment>
        <translation>Aufnahmen %1</translation>
    </message>
    <message>
        <location filename="../../foundation/processfolders.cpp" line="389"/>
        <source>slowed-down copies %1</source>
        <comment>95202</comment>
        <translation>verlangsamte Kopien %1</translation>
    </message>
    <message>
        <location filename="../../foundation/processfolders.cpp" line="390"/>
        <source>decoded audio %1</source>
        <comment>95203</comment>
        <translation>dekodiertes Audio %1</translation>
    </message>
    <message>
        <location filename="../../foundation/processfolders.cpp" line="391"/>
        <source>other files there %1</source>
        <comment>95204</comment>
        <translation>andere Dateien dort %1</translation>
    </message>
    <message>
        <location filename="../../foundation/processfolders.cpp" line="392"/>
        <source>files elsewhere on that disk %1</source>
        <comment>95205</comment>
        <translation>Dateien an anderer Stelle auf diesem Datenträger %1</translation>
    </message>
    <message>
        <location filename="../../foundation/processfolders.cpp" line="395"/>
        <source>What fills the disk of the temporary folder %1: %2.</source>
        <comment>95200</comment>
        <translation>Was den Datenträger des temporären Ordners %1 füllt: %2.</translation>
    </message>
    <message>
        <location filename="../../foundation/replacingfile.cpp" line="148"/>
        <source>It is a socket, not a file.</source>
        <comment>94210</comment>
        <translation>Das ist ein Socket, keine Datei.</translation>
    </message>
    <message>
        <location filename="../../foundation/replacingfile.cpp" line="150"/>
        <source>It is a disk&apos;s block device, not a file.</source>
        <comment>94211</comment>
        <translation>Das ist das Blockgerät eines Datenträgers, keine Datei.</translation>
    </message>
    <message>
        <location filename="../../foundation/replacingfile.cpp" line="151"/>
        <source>It is not a file.</source>
        <comment>94212</comment>
        <translation>Das ist keine Datei.</translation>
    </message>
    <message>
        <location filename="../../foundation/replacingfile.cpp" line="191"/>
        <source>No program reads from this named pipe.</source>
        <comment>94213</comment>
        <translation>Kein Programm liest aus dieser benannten Pipe.</translation>
    </message>
    <message>
        <location filename="../../foundation/replacingfile.cpp" line="224"/>
        <source>The file is read-only.</source>
        <comment>94200</comment>
        <translation>Die Datei ist schreibgeschützt.</translation>
    </message>
    <message>
        <location filename="../../foundation/replacingfile.cpp" line="292"/>
        <source>Cannot save %1: %2</source>
        <comment>94201</comment>
        <translation>%1 kann nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="273"/>
        <source>its lock file is a symbolic link</source>
        <comment>96301</comment>
        <translation>ihre Sperrdatei ist eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="274"/>
        <source>its lock file is not a regular file</source>
        <comment>96302</comment>
        <translation>ihre Sperrdatei ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="275"/>
        <source>its lock file is too large to be a lock</source>
        <comment>96303</comment>
        <translation>ihre Sperrdatei ist zu groß für eine Sperre</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="276"/>
        <source>another program holds its lock</source>
        <comment>96304</comment>
        <translation>ein anderes Programm hält ihre Sperre</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="277"/>
        <source>it is not a regular file</source>
        <comment>96305</comment>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="278"/>
        <source>its contents cannot be read</source>
        <comment>96306</comment>
        <translation>ihr Inhalt kann nicht gelesen werden</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="282"/>
        <source>it cannot be written</source>
        <comment>96307</comment>
        <translation>sie kann nicht geschrieben werden</translation>
    </message>
    <message>
        <location filename="../../foundation/settings.cpp" line="285"/>
        <source>Cannot write the settings file %1: %2.</source>
        <comment>96300</comment>
        <translation>Die Einstellungsdatei %1 kann nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <location filename="../../foundation/shellservices.cpp" line="61"/>
        <source>Discard the recording?</source>
        <comment>93104</comment>
        <translation>Die Aufnahme verwerfen?</translation>
    </message>
    <message>
        <location filename="../../foundation/timebox.cpp" line="71"/>
        <source>Enter a time in seconds, such as %1.</source>
        <comment>96101</comment>
        <translation>Geben Sie eine Zeit in Sekunden ein, etwa %1.</translation>
    </message>
    <message>
        <location filename="../../foundation/version.cpp" line="19"/>
        <source>Transcribed with RUVO</source>
        <comment>96157</comment>
        <translation>Transkribiert mit RUVO</translation>
    </message>
    <message>
        <location filename="../../foundation/winmac.cpp" line="98"/>
        <source>No program for the sound settings could be started.</source>
        <comment>11621</comment>
        <translation>Es konnte kein Programm für die Klangeinstellungen gestartet werden.</translation>
    </message>
    <message>
        <location filename="../../foundation/winmac.cpp" line="103"/>
        <source>Looked for:</source>
        <comment>11622</comment>
        <translation>Gesucht wurde nach:</translation>
    </message>
    <message>
        <location filename="../../foundation/winmac.cpp" line="104"/>
        <source>Sound Settings</source>
        <comment>94413</comment>
        <translation>Klangeinstellungen</translation>
    </message>
    <message>
        <location filename="../../foundation/xmlserial.cpp" line="121"/>
        <source>is damaged</source>
        <comment>10223</comment>
        <translation>ist beschädigt</translation>
    </message>
    <message>
        <location filename="../../foundation/xmlserial.cpp" line="147"/>
        <source>XML string is damaged.</source>
        <comment>10224</comment>
        <translation>Die XML-Zeichenkette ist beschädigt.</translation>
    </message>
    <message>
        <location filename="../../model/algdat.cpp" line="109"/>
        <source>Error in parameter</source>
        <comment>11490</comment>
        <translation>Fehler im Parameter</translation>
    </message>
    <message>
        <location filename="../../model/algdat.cpp" line="289"/>
        <source>Recognition Settings data is damaged.</source>
        <comment>10003</comment>
        <translation>Die Daten der Erkennungseinstellungen sind beschädigt.</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="39"/>
        <source>at %1: data that is no audio the program reads</source>
        <comment>95672</comment>
        <translation>bei %1: Daten, die kein Audio sind, das das Programm liest</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="40"/>
        <source>at %1: %2 audio, which is not read inside Ogg Vorbis audio</source>
        <comment>95673</comment>
        <translation>bei %1: %2-Audio, das innerhalb von Ogg-Vorbis-Audio nicht gelesen wird</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="43"/>
        <source>at %1: data joined after the first part; only the first part of this file is read</source>
        <comment>95674</comment>
        <translation>bei %1: Daten, nach dem ersten Teil angefügt; von dieser Datei wird nur der erste Teil gelesen</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="45"/>
        <source>at %1: %2 audio joined after the first part; only the first part of this file is read</source>
        <comment>95675</comment>
        <translation>bei %1: %2-Audio, nach dem ersten Teil angefügt; von dieser Datei wird nur der erste Teil gelesen</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="48"/>
        <source>at %1: a part whose first pages are lost: it is damaged</source>
        <comment>95676</comment>
        <translation>bei %1: ein Teil, dessen erste Seiten verloren sind: Er ist beschädigt</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="50"/>
        <source>at %1: a part whose headers cannot be read: it is damaged</source>
        <comment>95677</comment>
        <translation>bei %1: ein Teil, dessen Kopfdaten sich nicht lesen lassen: Er ist beschädigt</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="52"/>
        <source>at %1: a part whose header says %2 Hz, a rate that is not read there: it is damaged</source>
        <comment>95678</comment>
        <translation>bei %1: ein Teil, dessen Kopf %2 Hz angibt, eine Rate, die dort nicht gelesen wird: Er ist beschädigt</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="68"/>
        <source>at %1: a damaged stretch; about %2 of silence in its place</source>
        <comment>95863</comment>
        <translation>bei %1: ein beschädigter Abschnitt; an seiner Stelle etwa %2 Stille</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="70"/>
        <source>at %1: a damaged stretch; %2 of silence in its place</source>
        <comment>95862</comment>
        <translation>bei %1: ein beschädigter Abschnitt; an seiner Stelle %2 Stille</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="72"/>
        <source>at %1: a damaged stretch; %2 of silence in its place and %3 of audio lost: the audio after it follows on that much early</source>
        <comment>95864</comment>
        <translation>bei %1: ein beschädigter Abschnitt; an seiner Stelle %2 Stille und %3 Audio verloren: Das Audio danach folgt um so viel früher</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="77"/>
        <source>at %1: a damaged stretch; %2 of audio lost: the audio after it follows on that much early</source>
        <comment>95865</comment>
        <translation>bei %1: ein beschädigter Abschnitt; %2 Audio verloren: Das Audio danach folgt um so viel früher</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="80"/>
        <source>at %1: a damaged stretch; audio lost, how much is not known: the audio after it follows on early</source>
        <comment>95866</comment>
        <translation>bei %1: ein beschädigter Abschnitt; Audio verloren, wie viel, ist nicht bekannt: Das Audio danach folgt früher</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="83"/>
        <source>at %1: a damaged stretch, passed over; no audio lost</source>
        <comment>95867</comment>
        <translation>bei %1: ein beschädigter Abschnitt, übergangen; kein Audio verloren</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="100"/>
        <source>and at least %1 more</source>
        <comment>95873</comment>
        <translation>und mindestens %1 weitere</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="100"/>
        <source>and %1 more</source>
        <comment>95679</comment>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="140"/>
        <source>Audio passed over</source>
        <comment>95671</comment>
        <translation>Audio übergangen</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="142"/>
        <source>Damaged audio file</source>
        <comment>95651</comment>
        <translation>Beschädigte Audiodatei</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="152"/>
        <source>The audio file cannot be read beyond %1: it is damaged there. The audio ends at that point.</source>
        <comment>95650</comment>
        <translation>Die Audiodatei lässt sich nicht über %1 hinaus lesen: Sie ist dort beschädigt. Das Audio endet an dieser Stelle.</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="156"/>
        <source>Parts of the audio file cannot be read. They are passed over, and the audio after each one follows on at the time given:
%1</source>
        <comment>95670</comment>
        <translation>Teile der Audiodatei lassen sich nicht lesen. Sie werden übergangen, und das Audio nach jedem von ihnen folgt zur angegebenen Zeit:
%1</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="162"/>
        <source>The audio file is damaged, or parts of it cannot be read. Each place is given with its time in the audio:
%1</source>
        <comment>95861</comment>
        <translation>Die Audiodatei ist beschädigt, oder Teile davon lassen sich nicht lesen. Jede Stelle ist mit ihrer Zeit im Audio angegeben:
%1</translation>
    </message>
    <message>
        <location filename="../../model/audionote.cpp" line="206"/>
        <source>at %1: a damaged stretch; the audio ends at that point</source>
        <comment>95868</comment>
        <translation>bei %1: ein beschädigter Abschnitt; das Audio endet an dieser Stelle</translation>
    </message>
    <message>
        <location filename="../../model/bars.cpp" line="337"/>
        <location filename="../../model/midiwriter.cpp" line="264"/>
        <source>The MIDI file would be longer than 24 hours.</source>
        <translation>Die MIDI-Datei wäre länger als 24 Stunden.</translation>
    </message>
    <message>
        <location filename="../../model/bars.cpp" line="368"/>
        <source>The bar grid has too many bars for a MIDI file.</source>
        <translation>Das Taktraster hat zu viele Takte für eine MIDI-Datei.</translation>
    </message>
    <message>
        <location filename="../../model/equalizer.cpp" line="89"/>
        <source>Equalizer Settings data is damaged.</source>
        <comment>10000</comment>
        <translation>Die Daten der Equalizer-Einstellungen sind beschädigt.</translation>
    </message>
    <message>
        <location filename="../../model/features.cpp" line="11"/>
        <location filename="../../recognition/tuning.cpp" line="44"/>
        <location filename="../../recognition/tuning.cpp" line="259"/>
        <source>Not determined</source>
        <comment>10207</comment>
        <translation>Nicht bestimmt</translation>
    </message>
    <message>
        <location filename="../../model/hwav.cpp" line="36"/>
        <source>Audio file is no longer accessible</source>
        <comment>10139</comment>
        <translation>Auf die Audiodatei kann nicht mehr zugegriffen werden</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="69"/>
        <source>Success.</source>
        <comment>10187</comment>
        <translation>Erfolgreich.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="70"/>
        <location filename="../../model/notesxml.cpp" line="134"/>
        <location filename="../../model/notesxml.cpp" line="142"/>
        <source>Out of memory.</source>
        <comment>10188</comment>
        <translation>Nicht genügend Arbeitsspeicher.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="71"/>
        <source>Invalid MIDI file.</source>
        <comment>10189</comment>
        <translation>Ungültige MIDI-Datei.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="72"/>
        <source>End of file reached.</source>
        <comment>10192</comment>
        <translation>Dateiende erreicht.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="73"/>
        <source>Maximum position reached.</source>
        <comment>10191</comment>
        <translation>Maximale Position erreicht.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="74"/>
        <source>Attempt to open MIDI file failed.</source>
        <comment>10190</comment>
        <translation>Die MIDI-Datei konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="75"/>
        <source>The MIDI file is longer than 24 hours, the longest the program reads.</source>
        <translation>Die MIDI-Datei ist länger als 24 Stunden, die längste Dauer, die das Programm liest.</translation>
    </message>
    <message>
        <location filename="../../model/midiparser.cpp" line="76"/>
        <source>MIDI parser error.</source>
        <comment>10193</comment>
        <translation>Fehler beim Lesen der MIDI-Daten.</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="46"/>
        <source>0 Acoustic Grand Piano</source>
        <comment>10008</comment>
        <translation>0 Konzertflügel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="47"/>
        <source>1 Bright Acoustic Piano</source>
        <comment>10009</comment>
        <translation>1 Heller Flügel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="48"/>
        <source>2 Electric Grand Piano</source>
        <comment>10010</comment>
        <translation>2 Elektrischer Flügel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="49"/>
        <source>3 Honky-tonk Piano</source>
        <comment>10011</comment>
        <translation>3 Honky-Tonk-Klavier</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="50"/>
        <source>4 Rhodes Piano</source>
        <comment>10012</comment>
        <translation>4 Rhodes-Piano</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="51"/>
        <source>5 Chorused Piano</source>
        <comment>10013</comment>
        <translation>5 E-Piano mit Chorus</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="52"/>
        <source>6 Harpsichord</source>
        <comment>10014</comment>
        <translation>6 Cembalo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="53"/>
        <source>7 Clavinet</source>
        <comment>10015</comment>
        <translation>7 Clavinet</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="54"/>
        <source>8 Celesta</source>
        <comment>10016</comment>
        <translation>8 Celesta</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="55"/>
        <source>9 Glockenspiel</source>
        <comment>10017</comment>
        <translation>9 Glockenspiel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="56"/>
        <source>10 Music Box</source>
        <comment>10018</comment>
        <translation>10 Spieldose</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="57"/>
        <source>11 Vibraphone</source>
        <comment>10019</comment>
        <translation>11 Vibraphon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="58"/>
        <source>12 Marimba</source>
        <comment>10020</comment>
        <translation>12 Marimba</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="59"/>
        <source>13 Xylophone</source>
        <comment>10021</comment>
        <translation>13 Xylophon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="60"/>
        <source>14 Tubular Bells</source>
        <comment>10022</comment>
        <translation>14 Röhrenglocken</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="61"/>
        <source>15 Dulcimer</source>
        <comment>10023</comment>
        <translation>15 Hackbrett</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="62"/>
        <source>16 Hammond Organ</source>
        <comment>10024</comment>
        <translation>16 Hammondorgel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="63"/>
        <source>17 Percussive Organ</source>
        <comment>10025</comment>
        <translation>17 Perkussive Orgel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="64"/>
        <source>18 Rock Organ</source>
        <comment>10026</comment>
        <translation>18 Rockorgel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="65"/>
        <source>19 Church Organ</source>
        <comment>10027</comment>
        <translation>19 Kirchenorgel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="66"/>
        <source>20 Reed Organ</source>
        <comment>10028</comment>
        <translation>20 Harmonium</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="67"/>
        <source>21 Accordion</source>
        <comment>10029</comment>
        <translation>21 Akkordeon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="68"/>
        <source>22 Harmonica</source>
        <comment>10030</comment>
        <translation>22 Mundharmonika</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="69"/>
        <source>23 Tango Accordion</source>
        <comment>10031</comment>
        <translation>23 Bandoneon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="70"/>
        <source>24 Acoustic Guitar (nylon)</source>
        <comment>10032</comment>
        <translation>24 Akustikgitarre (Nylon)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="71"/>
        <source>25 Acoustic Guitar (steel)</source>
        <comment>10033</comment>
        <translation>25 Akustikgitarre (Stahl)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="72"/>
        <source>26 Electric Guitar (jazz)</source>
        <comment>10034</comment>
        <translation>26 E-Gitarre (Jazz)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="73"/>
        <source>27 Electric Guitar (clean)</source>
        <comment>10035</comment>
        <translation>27 E-Gitarre (clean)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="74"/>
        <source>28 Electric Guitar (muted)</source>
        <comment>10036</comment>
        <translation>28 E-Gitarre (gedämpft)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="75"/>
        <source>29 Overdriven Guitar</source>
        <comment>10037</comment>
        <translation>29 Übersteuerte Gitarre</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="76"/>
        <source>30 Distortion Guitar</source>
        <comment>10038</comment>
        <translation>30 Verzerrte Gitarre</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="77"/>
        <source>31 Guitar Harmonics</source>
        <comment>10039</comment>
        <translation>31 Gitarren-Flageolett</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="78"/>
        <source>32 Acoustic Bass</source>
        <comment>10040</comment>
        <translation>32 Akustikbass</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="79"/>
        <source>33 Electric Bass (finger)</source>
        <comment>10041</comment>
        <translation>33 E-Bass (gezupft)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="80"/>
        <source>34 Electric Bass (pick)</source>
        <comment>10042</comment>
        <translation>34 E-Bass (Plektrum)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="81"/>
        <source>35 Fretless Bass</source>
        <comment>10043</comment>
        <translation>35 Bundloser Bass</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="82"/>
        <source>36 Slap Bass 1</source>
        <comment>10044</comment>
        <translation>36 Slap-Bass 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="83"/>
        <source>37 Slap Bass 2</source>
        <comment>10045</comment>
        <translation>37 Slap-Bass 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="84"/>
        <source>38 Synth Bass 1</source>
        <comment>10046</comment>
        <translation>38 Synthesizer-Bass 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="85"/>
        <source>39 Synth Bass 2</source>
        <comment>10047</comment>
        <translation>39 Synthesizer-Bass 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="86"/>
        <source>40 Violin</source>
        <comment>10048</comment>
        <translation>40 Violine</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="87"/>
        <source>41 Viola</source>
        <comment>10049</comment>
        <translation>41 Bratsche</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="88"/>
        <source>42 Cello</source>
        <comment>10050</comment>
        <translation>42 Cello</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="89"/>
        <source>43 Contrabass</source>
        <comment>10051</comment>
        <translation>43 Kontrabass</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="90"/>
        <source>44 Tremolo Strings</source>
        <comment>10052</comment>
        <translation>44 Tremolo-Streicher</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="91"/>
        <source>45 Pizzicato Strings</source>
        <comment>10053</comment>
        <translation>45 Pizzicato-Streicher</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="92"/>
        <source>46 Orchestral Harp</source>
        <comment>10054</comment>
        <translation>46 Orchesterharfe</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="93"/>
        <source>47 Timpani</source>
        <comment>10055</comment>
        <translation>47 Pauken</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="94"/>
        <source>48 String Ensemble 1</source>
        <comment>10056</comment>
        <translation>48 Streicherensemble 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="95"/>
        <source>49 String Ensemble 2</source>
        <comment>10057</comment>
        <translation>49 Streicherensemble 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="96"/>
        <source>50 SynthStrings 1</source>
        <comment>10058</comment>
        <translation>50 Synthesizer-Streicher 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="97"/>
        <source>51 SynthStrings 2</source>
        <comment>10059</comment>
        <translation>51 Synthesizer-Streicher 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="98"/>
        <source>52 Choir Aahs</source>
        <comment>10060</comment>
        <translation>52 Chor (Aah)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="99"/>
        <source>53 Voice Oohs</source>
        <comment>10061</comment>
        <translation>53 Stimme (Ooh)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="100"/>
        <source>54 Synth Voice</source>
        <comment>10062</comment>
        <translation>54 Synthesizer-Stimme</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="101"/>
        <source>55 Orchestra Hit</source>
        <comment>10063</comment>
        <translation>55 Orchesterschlag</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="102"/>
        <source>56 Trumpet</source>
        <comment>10064</comment>
        <translation>56 Trompete</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="103"/>
        <source>57 Trombone</source>
        <comment>10065</comment>
        <translation>57 Posaune</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="104"/>
        <source>58 Tuba</source>
        <comment>10066</comment>
        <translation>58 Tuba</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="105"/>
        <source>59 Muted Trumpet</source>
        <comment>10067</comment>
        <translation>59 Gedämpfte Trompete</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="106"/>
        <source>60 French Horn</source>
        <comment>10068</comment>
        <translation>60 Waldhorn</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="107"/>
        <source>61 Brass Section</source>
        <comment>10069</comment>
        <translation>61 Blechbläsersatz</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="108"/>
        <source>62 Synth Brass 1</source>
        <comment>10070</comment>
        <translation>62 Synthesizer-Blech 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="109"/>
        <source>63 Synth Brass 2</source>
        <comment>10071</comment>
        <translation>63 Synthesizer-Blech 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="110"/>
        <source>64 Soprano Sax</source>
        <comment>10072</comment>
        <translation>64 Sopransaxophon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="111"/>
        <source>65 Alto Sax</source>
        <comment>10073</comment>
        <translation>65 Altsaxophon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="112"/>
        <source>66 Tenor Sax</source>
        <comment>10074</comment>
        <translation>66 Tenorsaxophon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="113"/>
        <source>67 Baritone Sax</source>
        <comment>10075</comment>
        <translation>67 Baritonsaxophon</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="114"/>
        <source>68 Oboe</source>
        <comment>10076</comment>
        <translation>68 Oboe</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="115"/>
        <source>69 English Horn</source>
        <comment>10077</comment>
        <translation>69 Englischhorn</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="116"/>
        <source>70 Bassoon</source>
        <comment>10078</comment>
        <translation>70 Fagott</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="117"/>
        <source>71 Clarinet</source>
        <comment>10079</comment>
        <translation>71 Klarinette</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="118"/>
        <source>72 Piccolo</source>
        <comment>10080</comment>
        <translation>72 Piccoloflöte</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="119"/>
        <source>73 Flute</source>
        <comment>10081</comment>
        <translation>73 Querflöte</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="120"/>
        <source>74 Recorder</source>
        <comment>10082</comment>
        <translation>74 Blockflöte</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="121"/>
        <source>75 Pan Flute </source>
        <comment>10083</comment>
        <translation>75 Panflöte </translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="122"/>
        <source>76 Bottle Blow</source>
        <comment>10084</comment>
        <translation>76 Flaschenblasen</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="123"/>
        <source>77 Shakuhachi</source>
        <comment>10085</comment>
        <translation>77 Shakuhachi</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="124"/>
        <source>78 Whistle</source>
        <comment>10086</comment>
        <translation>78 Pfeifen</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="125"/>
        <source>79 Ocarina</source>
        <comment>10087</comment>
        <translation>79 Okarina</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="126"/>
        <source>80 Lead 1 (square)</source>
        <comment>10088</comment>
        <translation>80 Lead 1 (Rechteck)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="127"/>
        <source>81 Lead 2 (sawtooth)</source>
        <comment>10089</comment>
        <translation>81 Lead 2 (Sägezahn)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="128"/>
        <source>82 Lead 3 (calliope lead)</source>
        <comment>10090</comment>
        <translation>82 Lead 3 (Calliope)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="129"/>
        <source>83 Lead 4 (chiff lead)</source>
        <comment>10091</comment>
        <translation>83 Lead 4 (Chiff)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="130"/>
        <source>84 Lead 5 (charang)</source>
        <comment>10092</comment>
        <translation>84 Lead 5 (Charang)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="131"/>
        <source>85 Lead 6 (voice)</source>
        <comment>10093</comment>
        <translation>85 Lead 6 (Stimme)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="132"/>
        <source>86 Lead 7 (fifths)</source>
        <comment>10094</comment>
        <translation>86 Lead 7 (Quinten)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="133"/>
        <source>87 Lead 8 (bass + lead)</source>
        <comment>10095</comment>
        <translation>87 Lead 8 (Bass + Lead)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="134"/>
        <source>88 Pad 1 (new age)</source>
        <comment>10096</comment>
        <translation>88 Pad 1 (New Age)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="135"/>
        <source>89 Pad 2 (warm)</source>
        <comment>10097</comment>
        <translation>89 Pad 2 (warm)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="136"/>
        <source>90 Pad 3 (polysynth)</source>
        <comment>10098</comment>
        <translation>90 Pad 3 (Polysynth)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="137"/>
        <source>91 Pad 4 (choir)</source>
        <comment>10099</comment>
        <translation>91 Pad 4 (Chor)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="138"/>
        <source>92 Pad 5 (bowed)</source>
        <comment>10100</comment>
        <translation>92 Pad 5 (gestrichen)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="139"/>
        <source>93 Pad 6 (metallic)</source>
        <comment>10101</comment>
        <translation>93 Pad 6 (metallisch)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="140"/>
        <source>94 Pad 7 (halo)</source>
        <comment>10102</comment>
        <translation>94 Pad 7 (Halo)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="141"/>
        <source>95 Pad 8 (sweep)</source>
        <comment>10103</comment>
        <translation>95 Pad 8 (Sweep)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="142"/>
        <source>96 FX 1 (rain)</source>
        <comment>10104</comment>
        <translation>96 FX 1 (Regen)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="143"/>
        <source>97 FX 2 (soundtrack)</source>
        <comment>10105</comment>
        <translation>97 FX 2 (Soundtrack)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="144"/>
        <source>98 FX 3 (crystal)</source>
        <comment>10106</comment>
        <translation>98 FX 3 (Kristall)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="145"/>
        <source>99 FX 4 (atmosphere)</source>
        <comment>10107</comment>
        <translation>99 FX 4 (Atmosphäre)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="146"/>
        <source>100 FX 5 (brightness)</source>
        <comment>10108</comment>
        <translation>100 FX 5 (Helligkeit)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="147"/>
        <source>101 FX 6 (goblins)</source>
        <comment>10109</comment>
        <translation>101 FX 6 (Kobolde)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="148"/>
        <source>102 FX 7 (echoes)</source>
        <comment>10110</comment>
        <translation>102 FX 7 (Echos)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="149"/>
        <source>103 FX 8 (sci-fi)</source>
        <comment>10111</comment>
        <translation>103 FX 8 (Science-Fiction)</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="150"/>
        <source>104 Sitar</source>
        <comment>10112</comment>
        <translation>104 Sitar</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="151"/>
        <source>105 Banjo</source>
        <comment>10113</comment>
        <translation>105 Banjo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="152"/>
        <source>106 Shamisen</source>
        <comment>10114</comment>
        <translation>106 Shamisen</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="153"/>
        <source>107 Koto</source>
        <comment>10115</comment>
        <translation>107 Koto</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="154"/>
        <source>108 Kalimba</source>
        <comment>10116</comment>
        <translation>108 Kalimba</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="155"/>
        <source>109 Bagpipe</source>
        <comment>10117</comment>
        <translation>109 Dudelsack</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="156"/>
        <source>110 Fiddle</source>
        <comment>10118</comment>
        <translation>110 Fiedel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="157"/>
        <source>111 Shanai</source>
        <comment>10119</comment>
        <translation>111 Shanai</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="158"/>
        <source>112 Tinkle Bell</source>
        <comment>10120</comment>
        <translation>112 Glöckchen</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="159"/>
        <source>113 Agogo</source>
        <comment>10121</comment>
        <translation>113 Agogo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="160"/>
        <source>114 Steel Drums</source>
        <comment>10122</comment>
        <translation>114 Steeldrums</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="161"/>
        <source>115 Woodblock</source>
        <comment>10123</comment>
        <translation>115 Holzblock</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="162"/>
        <source>116 Taiko Drum</source>
        <comment>10124</comment>
        <translation>116 Taiko-Trommel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="163"/>
        <source>117 Melodic Tom</source>
        <comment>10125</comment>
        <translation>117 Melodisches Tom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="164"/>
        <source>118 Synth Drum</source>
        <comment>10126</comment>
        <translation>118 Synthesizer-Trommel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="165"/>
        <source>119 Reverse Cymbal</source>
        <comment>10127</comment>
        <translation>119 Rückwärts-Becken</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="166"/>
        <source>120 Guitar Fret Noise</source>
        <comment>10128</comment>
        <translation>120 Gitarren-Griffgeräusch</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="167"/>
        <source>121 Breath Noise</source>
        <comment>10129</comment>
        <translation>121 Atemgeräusch</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="168"/>
        <source>122 Seashore</source>
        <comment>10130</comment>
        <translation>122 Meeresrauschen</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="169"/>
        <source>123 Bird Tweet</source>
        <comment>10131</comment>
        <translation>123 Vogelgezwitscher</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="170"/>
        <source>124 Telephone Ring</source>
        <comment>10132</comment>
        <translation>124 Telefonklingeln</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="171"/>
        <source>125 Helicopter</source>
        <comment>10133</comment>
        <translation>125 Hubschrauber</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="172"/>
        <source>126 Applause</source>
        <comment>10134</comment>
        <translation>126 Applaus</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="173"/>
        <source>127 Gunshot</source>
        <comment>10135</comment>
        <translation>127 Schuss</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="181"/>
        <source>35 Acoustic Bass Drum</source>
        <comment>11200</comment>
        <translation>35 Akustische Bassdrum</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="182"/>
        <source>36 Bass Drum 1</source>
        <comment>11201</comment>
        <translation>36 Bassdrum 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="183"/>
        <source>37 Side Stick</source>
        <comment>11202</comment>
        <translation>37 Side Stick</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="184"/>
        <source>38 Acoustic Snare</source>
        <comment>11203</comment>
        <translation>38 Akustische Snare</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="185"/>
        <source>39 Hand Clap</source>
        <comment>11204</comment>
        <translation>39 Händeklatschen</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="186"/>
        <source>40 Electric Snare</source>
        <comment>11205</comment>
        <translation>40 Elektronische Snare</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="187"/>
        <source>41 Low Floor Tom</source>
        <comment>11206</comment>
        <translation>41 Tiefes Standtom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="188"/>
        <source>42 Closed Hi-hat</source>
        <comment>11207</comment>
        <translation>42 Geschlossene Hi-Hat</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="189"/>
        <source>43 High Floor Tom</source>
        <comment>11208</comment>
        <translation>43 Hohes Standtom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="190"/>
        <source>44 Pedal Hi-hat</source>
        <comment>11209</comment>
        <translation>44 Pedal-Hi-Hat</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="191"/>
        <source>45 Low Tom</source>
        <comment>11210</comment>
        <translation>45 Tiefes Tom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="192"/>
        <source>46 Open Hi-hat</source>
        <comment>11211</comment>
        <translation>46 Offene Hi-Hat</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="193"/>
        <source>47 Low-mid Tom</source>
        <comment>11212</comment>
        <translation>47 Mitteltiefes Tom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="194"/>
        <source>48 High-mid Tom</source>
        <comment>11213</comment>
        <translation>48 Mittelhohes Tom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="195"/>
        <source>49 Crash Cymbal 1</source>
        <comment>11214</comment>
        <translation>49 Crash-Becken 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="196"/>
        <source>50 High Tom</source>
        <comment>11215</comment>
        <translation>50 Hohes Tom</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="197"/>
        <source>51 Ride Cymbal 1</source>
        <comment>11216</comment>
        <translation>51 Ride-Becken 1</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="198"/>
        <source>52 Chinese Cymbal</source>
        <comment>11217</comment>
        <translation>52 China-Becken</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="199"/>
        <source>53 Ride Bell</source>
        <comment>11218</comment>
        <translation>53 Ride-Glocke</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="200"/>
        <source>54 Tambourine</source>
        <comment>11219</comment>
        <translation>54 Tamburin</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="201"/>
        <source>55 Splash Cymbal</source>
        <comment>11220</comment>
        <translation>55 Splash-Becken</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="202"/>
        <source>56 Cowbell</source>
        <comment>11221</comment>
        <translation>56 Kuhglocke</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="203"/>
        <source>57 Crash Cymbal 2</source>
        <comment>11222</comment>
        <translation>57 Crash-Becken 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="204"/>
        <source>58 Vibraslap</source>
        <comment>11223</comment>
        <translation>58 Vibraslap</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="205"/>
        <source>59 Ride Cymbal 2</source>
        <comment>11224</comment>
        <translation>59 Ride-Becken 2</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="206"/>
        <source>60 High Bongo</source>
        <comment>11225</comment>
        <translation>60 Hohe Bongo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="207"/>
        <source>61 Low Bongo</source>
        <comment>11226</comment>
        <translation>61 Tiefe Bongo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="208"/>
        <source>62 Mute High Conga</source>
        <comment>11227</comment>
        <translation>62 Gedämpfte hohe Conga</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="209"/>
        <source>63 Open High Conga</source>
        <comment>11228</comment>
        <translation>63 Offene hohe Conga</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="210"/>
        <source>64 Low Conga</source>
        <comment>11229</comment>
        <translation>64 Tiefe Conga</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="211"/>
        <source>65 High Timbale</source>
        <comment>11230</comment>
        <translation>65 Hohe Timbale</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="212"/>
        <source>66 Low Timbale</source>
        <comment>11231</comment>
        <translation>66 Tiefe Timbale</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="213"/>
        <source>67 High Agogo</source>
        <comment>11232</comment>
        <translation>67 Hohe Agogo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="214"/>
        <source>68 Low Agogo</source>
        <comment>11233</comment>
        <translation>68 Tiefe Agogo</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="215"/>
        <source>69 Casaba</source>
        <comment>11234</comment>
        <translation>69 Cabasa</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="216"/>
        <source>70 Maracas</source>
        <comment>11235</comment>
        <translation>70 Maracas</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="217"/>
        <source>71 Short Whistle</source>
        <comment>11236</comment>
        <translation>71 Kurzer Pfiff</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="218"/>
        <source>72 Long Whistle</source>
        <comment>11237</comment>
        <translation>72 Langer Pfiff</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="219"/>
        <source>73 Short Guiro</source>
        <comment>11238</comment>
        <translation>73 Kurzer Guiro</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="220"/>
        <source>74 Long Guiro</source>
        <comment>11239</comment>
        <translation>74 Langer Guiro</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="221"/>
        <source>75 Claves</source>
        <comment>11240</comment>
        <translation>75 Claves</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="222"/>
        <source>76 High Wood Block</source>
        <comment>11241</comment>
        <translation>76 Hoher Holzblock</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="223"/>
        <source>77 Low Wood Block</source>
        <comment>11242</comment>
        <translation>77 Tiefer Holzblock</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="224"/>
        <source>78 Mute Cuica</source>
        <comment>11243</comment>
        <translation>78 Gedämpfte Cuica</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="225"/>
        <source>79 Open Cuica</source>
        <comment>11244</comment>
        <translation>79 Offene Cuica</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="226"/>
        <source>80 Mute Triangle</source>
        <comment>11245</comment>
        <translation>80 Gedämpfte Triangel</translation>
    </message>
    <message>
        <location filename="../../model/names.cpp" line="227"/>
        <source>81 Open Triangle</source>
        <comment>11246</comment>
        <translation>81 Offene Triangel</translation>
    </message>
    <message>
        <location filename="../../model/notesxml.cpp" line="65"/>
        <source>Track data not found.</source>
        <comment>10194</comment>
        <translation>Keine Spurdaten gefunden.</translation>
    </message>
    <message>
        <location filename="../../model/notesxml.cpp" line="150"/>
        <source>Note data is damaged</source>
        <comment>10195</comment>
        <translation>Die Notendaten sind beschädigt</translation>
    </message>
    <message>
        <location filename="../../model/notesxml.cpp" line="155"/>
        <source>Invalid data format</source>
        <comment>10152</comment>
        <translation>Ungültiges Datenformat</translation>
    </message>
    <message>
        <location filename="../../model/options.cpp" line="136"/>
        <source>Unknown data format version</source>
        <comment>10197</comment>
        <translation>Unbekannte Version des Datenformats</translation>
    </message>
    <message>
        <location filename="../../model/spectralmatrix.cpp" line="22"/>
        <location filename="../../model/xmlattr.h" line="16"/>
        <source>Missing or incorrect data in saved file.</source>
        <comment>10722</comment>
        <translation>Fehlende oder fehlerhafte Daten in der gespeicherten Datei.</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="34"/>
        <source>C Maj</source>
        <comment>94420</comment>
        <translation>C-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="34"/>
        <source>C m</source>
        <comment>94432</comment>
        <translation>c-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="36"/>
        <source>Db Maj</source>
        <comment>94421</comment>
        <translation>Des-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="36"/>
        <source>C# m</source>
        <comment>94433</comment>
        <translation>cis-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="38"/>
        <source>D Maj</source>
        <comment>94422</comment>
        <translation>D-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="38"/>
        <source>D m</source>
        <comment>94434</comment>
        <translation>d-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="40"/>
        <source>Eb Maj</source>
        <comment>94423</comment>
        <translation>Es-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="40"/>
        <source>D# m</source>
        <comment>94435</comment>
        <translation>dis-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="42"/>
        <source>E Maj</source>
        <comment>94424</comment>
        <translation>E-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="42"/>
        <source>E m</source>
        <comment>94436</comment>
        <translation>e-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="44"/>
        <source>F Maj</source>
        <comment>94425</comment>
        <translation>F-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="44"/>
        <source>F m</source>
        <comment>94437</comment>
        <translation>f-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="46"/>
        <source>F# Maj</source>
        <comment>94426</comment>
        <translation>Fis-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="46"/>
        <source>F# m</source>
        <comment>94438</comment>
        <translation>fis-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="48"/>
        <source>G Maj</source>
        <comment>94427</comment>
        <translation>G-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="48"/>
        <source>G m</source>
        <comment>94439</comment>
        <translation>g-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="50"/>
        <source>Ab Maj</source>
        <comment>94428</comment>
        <translation>As-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="50"/>
        <source>G# m</source>
        <comment>94440</comment>
        <translation>gis-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="52"/>
        <source>A Maj</source>
        <comment>94429</comment>
        <translation>A-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="52"/>
        <source>A m</source>
        <comment>94441</comment>
        <translation>a-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="54"/>
        <source>B Maj</source>
        <comment>94430</comment>
        <translation>B-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="54"/>
        <source>B m</source>
        <comment>94442</comment>
        <translation>b-Moll</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="56"/>
        <source>H Maj</source>
        <comment>94431</comment>
        <translation>H-Dur</translation>
    </message>
    <message>
        <location filename="../../model/tonality.cpp" line="56"/>
        <source>H m</source>
        <comment>94443</comment>
        <translation>h-Moll</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="12"/>
        <source>File is not identified.</source>
        <comment>10213</comment>
        <translation>Die Datei wurde nicht erkannt.</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="13"/>
        <source>Attempt to open file failed.</source>
        <comment>10214</comment>
        <translation>Die Datei konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="14"/>
        <location filename="../../devices/midiin.cpp" line="12"/>
        <location filename="../../devices/waveplayer.cpp" line="23"/>
        <source>No memory.</source>
        <comment>10597</comment>
        <translation>Kein Speicher verfügbar.</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="15"/>
        <source>Unknown audio file extension.</source>
        <comment>10215</comment>
        <translation>Unbekannte Endung der Audiodatei.</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="16"/>
        <source>Bad audio file.</source>
        <comment>10216</comment>
        <translation>Fehlerhafte Audiodatei.</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="17"/>
        <source>Unsupported audio file format.</source>
        <comment>10217</comment>
        <translation>Nicht unterstütztes Audiodateiformat.</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="25"/>
        <source>No such file</source>
        <comment>95690</comment>
        <translation>Die Datei existiert nicht</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="26"/>
        <source>Permission denied</source>
        <comment>95691</comment>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="27"/>
        <source>Not an audio file</source>
        <comment>95692</comment>
        <translation>Keine Audiodatei</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="28"/>
        <source>Audio format not supported</source>
        <comment>95693</comment>
        <translation>Audioformat nicht unterstützt</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="29"/>
        <source>Sample rate not supported (1000 Hz to 768 kHz)</source>
        <comment>95694</comment>
        <translation>Abtastrate nicht unterstützt (1000 Hz bis 768 kHz)</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="30"/>
        <source>The audio file is damaged</source>
        <comment>95695</comment>
        <translation>Die Audiodatei ist beschädigt</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="31"/>
        <source>The audio file holds no audio, only its headers</source>
        <comment>95870</comment>
        <translation>Die Audiodatei enthält kein Audio, nur ihre Kopfdaten</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="33"/>
        <source>The audio file holds no audio, only its headers: it is cut short after them</source>
        <comment>95871</comment>
        <translation>Die Audiodatei enthält kein Audio, nur ihre Kopfdaten: Danach ist sie abgeschnitten</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="34"/>
        <source>The audio file holds no audio that can be read: it is damaged</source>
        <comment>95872</comment>
        <translation>Die Audiodatei enthält kein lesbares Audio: Sie ist beschädigt</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="35"/>
        <source>The audio file cannot be read</source>
        <comment>95696</comment>
        <translation>Die Audiodatei lässt sich nicht lesen</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="36"/>
        <source>Unexpected end of file</source>
        <comment>95697</comment>
        <translation>Unerwartetes Dateiende</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="37"/>
        <source>Out of memory</source>
        <comment>95698</comment>
        <translation>Nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <location filename="../../model/wavereader.cpp" line="38"/>
        <source>Position beyond the end of the audio file</source>
        <comment>95699</comment>
        <translation>Position hinter dem Ende der Audiodatei</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="17"/>
        <source>File is already opened.</source>
        <comment>10219</comment>
        <translation>Die Datei ist bereits geöffnet.</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="18"/>
        <source>Invalid samples per second.</source>
        <comment>10686</comment>
        <translation>Ungültige Abtastrate.</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="19"/>
        <source>Invalid channel count.</source>
        <comment>10710</comment>
        <translation>Ungültige Kanalanzahl.</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="20"/>
        <source>Invalid bits per sample.</source>
        <comment>10688</comment>
        <translation>Ungültige Bittiefe.</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="21"/>
        <source>Cannot open file</source>
        <comment>10185</comment>
        <translation>Die Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="22"/>
        <source>Cannot write file</source>
        <comment>10221</comment>
        <translation>Die Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <location filename="../../model/wavewriter.cpp" line="24"/>
        <source>Audio is written into files, not into named pipes, sockets or disk devices.</source>
        <comment>94214</comment>
        <translation>Audio wird in Dateien geschrieben, nicht in benannte Pipes, Sockets oder Datenträgergeräte.</translation>
    </message>
    <message>
        <location filename="../../model/wavexpand.cpp" line="24"/>
        <location filename="../../app/documents.cpp" line="393"/>
        <location filename="../../app/documents.cpp" line="417"/>
        <location filename="../../app/documents.cpp" line="441"/>
        <source>Cannot create slowed down audio</source>
        <comment>20003</comment>
        <translation>Verlangsamtes Audio kann nicht erstellt werden</translation>
    </message>
    <message>
        <location filename="../../model/wavexpand.cpp" line="162"/>
        <source>Expanding Source Data...</source>
        <comment>10182</comment>
        <translation>Quelldaten werden entpackt...</translation>
    </message>
    <message>
        <location filename="../../model/wavexpand.cpp" line="197"/>
        <source>Saving Wave file to...</source>
        <comment>10183</comment>
        <translation>WAV-Datei wird gespeichert unter...</translation>
    </message>
    <message>
        <location filename="../../model/wavexpand.cpp" line="223"/>
        <location filename="../../app/documents.cpp" line="399"/>
        <location filename="../../app/documents.cpp" line="428"/>
        <source>Creating slowed down audio</source>
        <comment>20002</comment>
        <translation>Verlangsamtes Audio wird erstellt</translation>
    </message>
    <message>
        <location filename="../../recognition/advsensorsrecognizer.cpp" line="38"/>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="410"/>
        <source>Advanced Sensors</source>
        <comment>00401</comment>
        <translation>Erweiterte Sensoren</translation>
    </message>
    <message>
        <location filename="../../recognition/advsensorsrecognizer.cpp" line="39"/>
        <location filename="../../recognition/drumrecognizer.cpp" line="53"/>
        <location filename="../../recognition/generalrecognizer.cpp" line="73"/>
        <source>Calculating Spectra</source>
        <comment>11488</comment>
        <translation>Spektren werden berechnet</translation>
    </message>
    <message>
        <location filename="../../recognition/advsensorsrecognizer.cpp" line="45"/>
        <location filename="../../recognition/generalrecognizer.cpp" line="87"/>
        <source>Getting Notes</source>
        <comment>11489</comment>
        <translation>Noten werden ermittelt</translation>
    </message>
    <message>
        <location filename="../../recognition/drumrecognizer.cpp" line="58"/>
        <source>Detecting drums...</source>
        <comment>11169</comment>
        <translation>Schlagzeug wird erkannt...</translation>
    </message>
    <message>
        <location filename="../../recognition/generalrecognizer.cpp" line="72"/>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="408"/>
        <source>Veltrin</source>
        <comment>01041</comment>
        <translation>Veltrin</translation>
    </message>
    <message>
        <location filename="../../recognition/recognizer.cpp" line="25"/>
        <source>Selected audio is too short</source>
        <comment>11154</comment>
        <translation>Der ausgewählte Audioabschnitt ist zu kurz</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="109"/>
        <location filename="../../recognition/tuning.cpp" line="139"/>
        <source>Too few notes to determine tuning</source>
        <comment>10358</comment>
        <translation>Zu wenige Noten, um die Stimmung zu bestimmen</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="251"/>
        <source>Tuning is excellent</source>
        <comment>10359</comment>
        <translation>Die Stimmung ist ausgezeichnet</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="252"/>
        <source>Tuning is good</source>
        <comment>10360</comment>
        <translation>Die Stimmung ist gut</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="253"/>
        <source>Tuning is poor</source>
        <comment>10361</comment>
        <translation>Die Stimmung ist schlecht</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="254"/>
        <source>Tuning cannot be captured</source>
        <comment>10362</comment>
        <translation>Die Stimmung kann nicht erfasst werden</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="280"/>
        <location filename="../../app/conversiontask.cpp" line="48"/>
        <source>Processing...</source>
        <comment>00943</comment>
        <translation>Verarbeitung läuft...</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="282"/>
        <source>Getting Tuning Info</source>
        <comment>10363</comment>
        <translation>Stimmungsdaten werden ermittelt</translation>
    </message>
    <message>
        <location filename="../../recognition/tuning.cpp" line="283"/>
        <location filename="../../app/conversiontask.cpp" line="131"/>
        <source>Play with &lt;a href=&quot;chm:settingrecognitionparameters&quot;&gt;Recognition Settings&lt;/a&gt; to get better results</source>
        <comment>20000</comment>
        <translation>Probieren Sie andere &lt;a href=&quot;chm:settingrecognitionparameters&quot;&gt;Erkennungseinstellungen&lt;/a&gt; aus, um bessere Ergebnisse zu erhalten</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="21"/>
        <source>Selected output audio device is not available.</source>
        <comment>97402</comment>
        <translation>Das gewählte Audio-Ausgabegerät ist nicht verfügbar.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="22"/>
        <source>Choose an audio output under Options, General Options, Devices.</source>
        <comment>97404</comment>
        <translation>Wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen Audioausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="27"/>
        <source>The audio output cannot be opened: another program may be using it, or it is no longer there.</source>
        <comment>97450</comment>
        <translation>Der Audioausgang kann nicht geöffnet werden: Vielleicht benutzt ihn ein anderes Programm, oder er ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="29"/>
        <source>Close that program, or choose another audio output under Options, General Options, Devices.</source>
        <comment>97451</comment>
        <translation>Schließen Sie dieses Programm, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen Audioausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="35"/>
        <source>Cannot select Input Audio Device.</source>
        <comment>97401</comment>
        <translation>Das Audio-Eingabegerät kann nicht ausgewählt werden.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="36"/>
        <source>Choose an audio input under Options, General Options, Devices.</source>
        <comment>97403</comment>
        <translation>Wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen Audioeingang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="41"/>
        <source>The audio input cannot be opened: another program may be using it, or it is no longer there.</source>
        <comment>97452</comment>
        <translation>Der Audioeingang kann nicht geöffnet werden: Vielleicht benutzt ihn ein anderes Programm, oder er ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="43"/>
        <source>Close that program, or choose another audio input under Options, General Options, Devices.</source>
        <comment>97453</comment>
        <translation>Schließen Sie dieses Programm, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen Audioeingang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="58"/>
        <source>The chosen MIDI output is not available.</source>
        <comment>97460</comment>
        <translation>Der gewählte MIDI-Ausgang ist nicht verfügbar.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="59"/>
        <source>Connect it, or choose another MIDI output under Options, General Options, Devices.</source>
        <comment>97461</comment>
        <translation>Schließen Sie ihn an, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen MIDI-Ausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="72"/>
        <source>The MIDI output cannot be reached: the system&apos;s MIDI service does not answer.</source>
        <comment>97462</comment>
        <translation>Der MIDI-Ausgang ist nicht erreichbar: Der MIDI-Dienst des Systems antwortet nicht.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="73"/>
        <source>Choose another MIDI output, such as the built-in synthesizer, under Options, General Options, Devices.</source>
        <comment>97463</comment>
        <translation>Wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen MIDI-Ausgang, etwa den integrierten Synthesizer.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="81"/>
        <source>No audio output device</source>
        <comment>97405</comment>
        <translation>Kein Audio-Ausgabegerät vorhanden</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="82"/>
        <source>Connect one, or choose another MIDI output under Options, General Options, Devices.</source>
        <comment>97406</comment>
        <translation>Schließen Sie eines an, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen MIDI-Ausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="87"/>
        <source>The audio output of the built-in synthesizer cannot be opened: another program may be using it, or it is no longer there.</source>
        <comment>97454</comment>
        <translation>Der Audioausgang des integrierten Synthesizers kann nicht geöffnet werden: Vielleicht benutzt ihn ein anderes Programm, oder er ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="90"/>
        <source>Close that program, or choose another audio output or MIDI output under Options, General Options, Devices.</source>
        <comment>97455</comment>
        <translation>Schließen Sie dieses Programm, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen Audioausgang oder MIDI-Ausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="97"/>
        <source>The built-in synthesizer has no instrument sounds: %1 cannot be read.</source>
        <comment>97456</comment>
        <translation>Der integrierte Synthesizer hat keine Instrumentenklänge: %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="101"/>
        <source>Install the package fluid-soundfont-gm or timgm6mb-soundfont, or choose another MIDI output under Options, General Options, Devices.</source>
        <comment>97457</comment>
        <translation>Installieren Sie das Paket fluid-soundfont-gm oder timgm6mb-soundfont, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen MIDI-Ausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="108"/>
        <source>The built-in synthesizer cannot be started.</source>
        <comment>97458</comment>
        <translation>Der integrierte Synthesizer kann nicht gestartet werden.</translation>
    </message>
    <message>
        <location filename="../../devices/devicefailure.cpp" line="109"/>
        <source>Choose another MIDI output under Options, General Options, Devices.</source>
        <comment>97459</comment>
        <translation>Wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen anderen MIDI-Ausgang.</translation>
    </message>
    <message>
        <location filename="../../devices/midiin.cpp" line="11"/>
        <source>Device ID out of range.</source>
        <comment>10598</comment>
        <translation>Die Geräte-ID liegt außerhalb des gültigen Bereichs.</translation>
    </message>
    <message>
        <location filename="../../devices/sequencer.cpp" line="17"/>
        <source>Invalid sequencer state.</source>
        <comment>10249</comment>
        <translation>Ungültiger Sequenzer-Zustand.</translation>
    </message>
    <message>
        <location filename="../../devices/waveplayer.cpp" line="22"/>
        <location filename="../../devices/waverecorder.cpp" line="18"/>
        <source>Invalid State.</source>
        <comment>10208</comment>
        <translation>Ungültiger Zustand.</translation>
    </message>
    <message>
        <location filename="../../devices/waverecorder.cpp" line="19"/>
        <source>Recorder is not prepared.</source>
        <comment>10209</comment>
        <translation>Die Aufnahme ist nicht vorbereitet.</translation>
    </message>
    <message>
        <location filename="../../devices/waverecorder.cpp" line="387"/>
        <source>The disk is full: the recording stopped at %1 (file %2).</source>
        <comment>94202</comment>
        <translation>Der Datenträger ist voll: Die Aufnahme wurde bei %1 beendet (Datei %2).</translation>
    </message>
    <message>
        <location filename="../../devices/waverecorder.cpp" line="397"/>
        <source>The recording stopped at %1: %2 (file %3).</source>
        <comment>94203</comment>
        <translation>Die Aufnahme wurde bei %1 beendet: %2 (Datei %3).</translation>
    </message>
    <message>
        <location filename="../../devices/waverecorder.cpp" line="415"/>
        <source>%1 at %2</source>
        <comment>94208</comment>
        <translation>%1 bei %2</translation>
    </message>
    <message>
        <location filename="../../devices/waverecorder.cpp" line="423"/>
        <source>Audio was lost while recording (the computer or the disk could not keep up): %1 in all (%2). The recording holds the rest, with the lost audio missing (file %3).</source>
        <comment>94204</comment>
        <translation>Bei der Aufnahme ging Audio verloren (der Rechner oder der Datenträger kam nicht mit): insgesamt %1 (%2). Die Aufnahme enthält den Rest, das verlorene Audio fehlt darin (Datei %3).</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="265"/>
        <source>Polyphonic - Sensors</source>
        <comment>10347</comment>
        <translation>Polyphon – Sensoren</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="266"/>
        <source>Monophonic - Correlators</source>
        <comment>10348</comment>
        <translation>Monophon – Korrelatoren</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="267"/>
        <source>Monophonic - Sensors</source>
        <comment>10349</comment>
        <translation>Monophon – Sensoren</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="547"/>
        <source>Changing WAVE Input device</source>
        <comment>10350</comment>
        <translation>Audioeingang wird gewechselt</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="550"/>
        <source>Changing MIDI Output device</source>
        <comment>10351</comment>
        <translation>MIDI-Ausgabegerät wird gewechselt</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="718"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="778"/>
        <source>Lost: %1 s</source>
        <comment>94205</comment>
        <translation>Verloren: %1 s</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="719"/>
        <source>Audio was lost: the computer could not keep up.</source>
        <comment>94206</comment>
        <translation>Audio ging verloren: Der Rechner kam nicht mit.</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="807"/>
        <location filename="../../realtime/formrealtime.cpp" line="875"/>
        <location filename="../../realtime/formrealtime.cpp" line="890"/>
        <source>Real Time Converter</source>
        <comment>10346</comment>
        <translation>Echtzeit-Umwandler</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="968"/>
        <source>No notes were recorded.</source>
        <comment>95101</comment>
        <translation>Es wurden keine Noten aufgenommen.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="328"/>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="540"/>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="186"/>
        <source>Incorrect Value in Dialog</source>
        <comment>10179</comment>
        <translation>Ungültiger Wert im Dialog</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="344"/>
        <source>Nothing to detect!</source>
        <comment>11491</comment>
        <translation>Nichts zu erkennen!</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="383"/>
        <source>Chromatic</source>
        <comment>00144</comment>
        <translation>Chromatisch</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="384"/>
        <source>Natural Major</source>
        <comment>00145</comment>
        <translation>Dur</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="385"/>
        <source>Natural Minor</source>
        <comment>00146</comment>
        <translation>Natürliches Moll</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="386"/>
        <source>Harmonic Minor</source>
        <comment>00147</comment>
        <translation>Harmonisches Moll</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="387"/>
        <source>Melodic Minor</source>
        <comment>00148</comment>
        <translation>Melodisches Moll</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="37"/>
        <source>Illegal preset name. Please do not use symbols .,/,\,*,?,&quot;</source>
        <comment>11487</comment>
        <translation>Ungültiger Name für die Voreinstellung. Bitte verwenden Sie die Zeichen .,/,\,*,?,&quot; nicht</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="61"/>
        <source>Default</source>
        <comment>96150</comment>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="62"/>
        <source>Piano</source>
        <comment>96151</comment>
        <translation>Klavier</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="63"/>
        <source>Voice</source>
        <comment>96152</comment>
        <translation>Gesang</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="64"/>
        <source>Drums</source>
        <comment>96153</comment>
        <translation>Schlagzeug</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="65"/>
        <source>C major scale</source>
        <comment>96154</comment>
        <translation>C-Dur-Tonleiter</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="66"/>
        <source>Bass only</source>
        <comment>96155</comment>
        <translation>Nur Bass</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="67"/>
        <source>Flat</source>
        <comment>96156</comment>
        <translation>Linear</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="283"/>
        <location filename="../../settings_ui/presetframe.cpp" line="485"/>
        <source>Error saving preset</source>
        <comment>10257</comment>
        <translation>Fehler beim Speichern der Voreinstellung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="293"/>
        <source>Save Preset</source>
        <comment>10256</comment>
        <translation>Voreinstellung speichern</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="293"/>
        <source>This preset already exists. Overwrite it?</source>
        <comment>10255</comment>
        <translation>Diese Voreinstellung gibt es bereits. Überschreiben?</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="306"/>
        <location filename="../../settings_ui/presetframe.cpp" line="337"/>
        <source>Error loading preset</source>
        <comment>10264</comment>
        <translation>Fehler beim Laden der Voreinstellung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="325"/>
        <source>The file does not exist.</source>
        <comment>10263</comment>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="348"/>
        <location filename="../../settings_ui/presetframe.cpp" line="354"/>
        <source>Delete preset</source>
        <comment>10258</comment>
        <translation>Voreinstellung löschen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="434"/>
        <source>Add Preset</source>
        <comment>10260</comment>
        <translation>Voreinstellung hinzufügen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/presetframe.cpp" line="434"/>
        <source>Enter preset name:</source>
        <comment>10261</comment>
        <translation>Name der Voreinstellung:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="371"/>
        <location filename="../../dialogs/midipropertyform.cpp" line="38"/>
        <source>flat</source>
        <comment>11451</comment>
        <translation>b</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="372"/>
        <location filename="../../dialogs/midipropertyform.cpp" line="38"/>
        <source>flats</source>
        <comment>11452</comment>
        <translation>b</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="373"/>
        <location filename="../../dialogs/midipropertyform.cpp" line="40"/>
        <source>sharp</source>
        <comment>11453</comment>
        <translation>Kreuz</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="374"/>
        <location filename="../../dialogs/midipropertyform.cpp" line="40"/>
        <source>sharps</source>
        <comment>11454</comment>
        <translation>Kreuze</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="409"/>
        <source>Drum Detection</source>
        <comment>01020</comment>
        <translation>Schlagzeugerkennung</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="58"/>
        <source>Add Audio Files</source>
        <comment>00042</comment>
        <translation>Audiodateien hinzufügen</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="62"/>
        <source>Select Output Directory</source>
        <comment>00040</comment>
        <translation>Zielordner auswählen</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="74"/>
        <location filename="../../dialogs/batchconvertform.cpp" line="330"/>
        <location filename="../../app/conversiontask.cpp" line="303"/>
        <source>Batch Conversion</source>
        <comment>00031</comment>
        <translation>Stapelumwandlung</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="81"/>
        <source>Files:</source>
        <translation>Dateien:</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="88"/>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="90"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="92"/>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="100"/>
        <source>Output Directory:</source>
        <translation>Zielordner:</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="109"/>
        <source>Save MIDI files</source>
        <translation>MIDI-Dateien speichern</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="112"/>
        <source>Save Pelvaro Editor files</source>
        <translation>Pelvaro-Editor-Dateien speichern</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="131"/>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="134"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="136"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="227"/>
        <source>No files to convert</source>
        <comment>10140</comment>
        <translation>Keine Dateien zum Umwandeln</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="231"/>
        <source>No files to save after conversion</source>
        <comment>10141</comment>
        <translation>Nach der Umwandlung sind keine Dateien zu speichern</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="235"/>
        <source>Please select Output Directory</source>
        <comment>10142</comment>
        <translation>Bitte wählen Sie einen Zielordner aus</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="253"/>
        <source>The output folder %1 does not exist. Create it?</source>
        <comment>94300</comment>
        <translation>Der Ausgabeordner %1 ist nicht vorhanden. Anlegen?</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="259"/>
        <source>Cannot create the output folder %1:
%2</source>
        <comment>94301</comment>
        <translation>Der Ausgabeordner %1 kann nicht angelegt werden:
%2</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="268"/>
        <source>Cannot write into the output folder %1:
%2</source>
        <comment>94302</comment>
        <translation>In den Ausgabeordner %1 kann nicht geschrieben werden:
%2</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="287"/>
        <source>%1 of the %2 output files already exist in the output folder. Replace them?</source>
        <comment>20332</comment>
        <translation>%1 der %2 Ausgabedateien sind im Ausgabeordner bereits vorhanden. Ersetzen?</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="313"/>
        <location filename="../../dialogs/ruvowizard.cpp" line="327"/>
        <location filename="../../app/genutil.cpp" line="233"/>
        <source>Error in conversion process</source>
        <comment>10396</comment>
        <translation>Fehler bei der Umwandlung</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="336"/>
        <source>The conversion was canceled.</source>
        <comment>95401</comment>
        <translation>Die Umwandlung wurde abgebrochen.</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="337"/>
        <source>Processing complete</source>
        <comment>10143</comment>
        <translation>Verarbeitung abgeschlossen</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="338"/>
        <source>MIDI files written: %1 of %2, in %3</source>
        <comment>94303</comment>
        <translation>Geschriebene MIDI-Dateien: %1 von %2, in %3</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="344"/>
        <source>Files skipped: %1</source>
        <comment>20334</comment>
        <translation>Übersprungene Dateien: %1</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="350"/>
        <source>No notes were found in these files; their MIDI files hold only the tempo and the metre:</source>
        <comment>94304</comment>
        <translation>In diesen Dateien wurden keine Noten gefunden; ihre MIDI-Dateien enthalten nur Tempo und Taktart:</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="358"/>
        <source>These files are damaged: their audio could only be read up to the time given, and their MIDI files hold the notes up to there:</source>
        <comment>95660</comment>
        <translation>Diese Dateien sind beschädigt: Ihr Audio konnte nur bis zur angegebenen Zeit gelesen werden, und ihre MIDI-Dateien enthalten die Noten bis dorthin:</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="368"/>
        <source>Parts of these files cannot be read and were passed over; their MIDI files hold the notes of the rest:</source>
        <comment>95680</comment>
        <translation>Teile dieser Dateien lassen sich nicht lesen und wurden übergangen; ihre MIDI-Dateien enthalten die Noten des Rests:</translation>
    </message>
    <message>
        <location filename="../../dialogs/batchconvertform.cpp" line="376"/>
        <source>These files are damaged, or parts of them cannot be read; their MIDI files hold the notes of the audio that was read, each place given with its time in the audio:</source>
        <comment>95869</comment>
        <translation>Diese Dateien sind beschädigt, oder Teile davon lassen sich nicht lesen; ihre MIDI-Dateien enthalten die Noten des gelesenen Audios, jede Stelle ist mit ihrer Zeit im Audio angegeben:</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.cpp" line="119"/>
        <source>Cannot open tapping.wav.</source>
        <comment>10308</comment>
        <translation>tapping.wav kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.cpp" line="120"/>
        <source>Reinstall the program, please.</source>
        <comment>11027</comment>
        <translation>Bitte installieren Sie das Programm neu.</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.cpp" line="122"/>
        <source>Calibration Error</source>
        <comment>10309</comment>
        <translation>Kalibrierungsfehler</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.cpp" line="169"/>
        <location filename="../../dialogs/latencyform.cpp" line="176"/>
        <source>Playback Error</source>
        <comment>11031</comment>
        <translation>Wiedergabefehler</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.cpp" line="294"/>
        <source>Error calculating latency</source>
        <comment>10310</comment>
        <translation>Fehler beim Berechnen der Latenz</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.cpp" line="295"/>
        <source>The tapping was too uneven to determine the latency.
 Please, try once again.</source>
        <comment>10311</comment>
        <translation>Das Klopfen war zu ungleichmäßig, um die Latenz zu bestimmen.
 Bitte versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.cpp" line="63"/>
        <source>Properties</source>
        <comment>10169</comment>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.cpp" line="78"/>
        <source>&lt;Undefined&gt;</source>
        <comment>10510</comment>
        <translation>&lt;Nicht festgelegt&gt;</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.cpp" line="95"/>
        <source>Built-in Synthesizer</source>
        <comment>94414</comment>
        <translation>Integrierter Synthesizer</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="163"/>
        <source>Select Action</source>
        <comment>00862</comment>
        <translation>Aktion auswählen</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="264"/>
        <location filename="../../dialogs/ruvowizard.cpp" line="398"/>
        <location filename="../../app/childm.cpp" line="606"/>
        <location filename="../../app/childm.cpp" line="629"/>
        <location filename="../../app/genutil.cpp" line="162"/>
        <location filename="../../app/mainwindow.cpp" line="937"/>
        <source>Error opening Source File</source>
        <comment>10408</comment>
        <translation>Fehler beim Öffnen der Quelldatei</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="454"/>
        <source>RUVO Wizard</source>
        <comment>00861</comment>
        <translation>RUVO-Assistent</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.cpp" line="166"/>
        <source>Some notes should be available to determine the tonality.</source>
        <comment>10546</comment>
        <translation>Um die Tonart zu bestimmen, werden einige Noten benötigt.</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.cpp" line="227"/>
        <source>cent</source>
        <comment>10180</comment>
        <translation>Cent</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.cpp" line="232"/>
        <source>Tuning info is not available.</source>
        <comment>10181</comment>
        <translation>Keine Stimmungsdaten verfügbar.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="166"/>
        <location filename="../../app/childw.cpp" line="157"/>
        <location filename="../../app/genutil.cpp" line="115"/>
        <source>Save Audio as Wave (Uncompressed)</source>
        <comment>01007</comment>
        <translation>Audio als WAV speichern (unkomprimiert)</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="402"/>
        <source>Selecting Device</source>
        <comment>10173</comment>
        <translation>Gerät wird ausgewählt</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="480"/>
        <source>Starting Device</source>
        <comment>10174</comment>
        <translation>Gerät wird gestartet</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="502"/>
        <source>Cannot create temporary file</source>
        <translation>Temporäre Datei kann nicht erstellt werden</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="524"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="526"/>
        <source>Prepare recording</source>
        <comment>10523</comment>
        <translation>Aufnahme vorbereiten</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="552"/>
        <source>Start Recording</source>
        <comment>00382</comment>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="562"/>
        <source>Pause Recording</source>
        <comment>10176</comment>
        <translation>Aufnahme anhalten</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="590"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="702"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="814"/>
        <source>Stop Recording</source>
        <translation>Aufnahme beenden</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="629"/>
        <source>%1 is not a file: the take was written into it, and it keeps nothing. There is nothing to open.</source>
        <comment>97400</comment>
        <translation>%1 ist keine Datei: Die Aufnahme wurde hineingeschrieben, aber dort bleibt nichts davon. Es gibt nichts zu öffnen.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="659"/>
        <source>The take is still being written to disk. Close keeps it: it is completed in the background and offered at the next start.</source>
        <comment>95102</comment>
        <translation>Die Aufnahme wird noch auf den Datenträger geschrieben. „Schließen“ behält sie: Sie wird im Hintergrund fertig geschrieben und beim nächsten Start angeboten.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="662"/>
        <source>The take is still being written to disk. Close keeps it: it is completed in the background in %1.</source>
        <comment>95103</comment>
        <translation>Die Aufnahme wird noch auf den Datenträger geschrieben. „Schließen“ behält sie: Sie wird im Hintergrund in %1 fertig geschrieben.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="783"/>
        <source>Writing to disk: %1 s of audio left</source>
        <comment>95100</comment>
        <translation>Wird geschrieben: noch %1 s Audio</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="788"/>
        <source>A new take goes to the temporary folder meanwhile.</source>
        <comment>95111</comment>
        <translation>Eine neue Aufnahme kommt so lange in den temporären Ordner.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="801"/>
        <source>Still being written to disk: %1 (%2 s of audio left)</source>
        <comment>95110</comment>
        <translation>Wird noch auf den Datenträger geschrieben: %1 (noch %2 s Audio)</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="828"/>
        <source>%1 (%2 s of audio left)</source>
        <comment>95112</comment>
        <translation>%1 (noch %2 s Audio)</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="832"/>
        <source>A take is still being written to disk: %1. If the program ends now, the audio not yet written is lost from it.</source>
        <comment>95113</comment>
        <translation>Eine Aufnahme wird noch auf den Datenträger geschrieben: %1. Wird das Programm jetzt beendet, fehlt ihr das noch nicht geschriebene Audio.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="837"/>
        <source>Wait until it is written, then quit? No quits now; Cancel goes back to the program.</source>
        <comment>95114</comment>
        <translation>Warten, bis sie geschrieben ist, und dann beenden? „Nein“ beendet sofort, „Abbrechen“ kehrt zum Programm zurück.</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="838"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="848"/>
        <source>Quit</source>
        <comment>95115</comment>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="852"/>
        <source>Quit Now</source>
        <comment>95116</comment>
        <translation>Jetzt beenden</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="866"/>
        <source>Waiting for the take to be written to disk: %1 s of audio left.</source>
        <comment>95117</comment>
        <translation>Warten, bis die Aufnahme auf den Datenträger geschrieben ist: noch %1 s Audio.</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="133"/>
        <source>Save MIDI File</source>
        <comment>00048</comment>
        <translation>MIDI-Datei speichern</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="284"/>
        <location filename="../../app/childw.cpp" line="220"/>
        <source>Window is already opened on this data.</source>
        <comment>10400</comment>
        <translation>Für diese Daten ist bereits ein Fenster geöffnet.</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="312"/>
        <source>MIDI file too short</source>
        <comment>10145</comment>
        <translation>Die MIDI-Datei ist zu kurz</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="333"/>
        <source>Error writing MIDI file</source>
        <comment>10401</comment>
        <translation>Fehler beim Schreiben der MIDI-Datei</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="345"/>
        <source>(RUVO damaged?)</source>
        <comment>20001</comment>
        <translation>(RUVO beschädigt?)</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="417"/>
        <location filename="../../app/childm.cpp" line="420"/>
        <source>Error Playing MIDI</source>
        <comment>10405</comment>
        <translation>Fehler bei der MIDI-Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="459"/>
        <source>Cannot find corresponding Source File</source>
        <comment>10146</comment>
        <translation>Die zugehörige Quelldatei wurde nicht gefunden</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="460"/>
        <source>Choose its audio file with Operations, Associate with Audio.</source>
        <comment>97407</comment>
        <translation>Wählen Sie die Audiodatei mit Aktionen, Mit Audio verknüpfen.</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="477"/>
        <source>Error in Sync Playback</source>
        <comment>10403</comment>
        <translation>Fehler bei der synchronen Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="534"/>
        <source>%1 of the %2 notes would leave the range of notes (MIDI notes 24 to 107) and be deleted.

Transpose anyway?</source>
        <comment>10431</comment>
        <translation>%1 der %2 Noten würden den Notenbereich (MIDI-Noten 24 bis 107) verlassen und gelöscht werden.

Trotzdem transponieren?</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="539"/>
        <source>Transpose</source>
        <comment>10432</comment>
        <translation>Transponieren</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="243"/>
        <source>Audio file is too short</source>
        <comment>10148</comment>
        <translation>Die Audiodatei ist zu kurz</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="259"/>
        <source>Preparing Display...</source>
        <comment>10149</comment>
        <translation>Anzeige wird vorbereitet...</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="455"/>
        <source>s</source>
        <comment>00702</comment>
        <translation>s</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="803"/>
        <location filename="../../app/childw.cpp" line="858"/>
        <source>Audio Playback Error</source>
        <comment>10417</comment>
        <translation>Fehler bei der Audiowiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="973"/>
        <source>This WAVE device does not exist</source>
        <comment>10151</comment>
        <translation>Dieses Audiogerät gibt es nicht</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="994"/>
        <location filename="../../app/genutil.cpp" line="125"/>
        <source>Error writing WAVE file</source>
        <comment>10422</comment>
        <translation>Fehler beim Schreiben der WAV-Datei</translation>
    </message>
    <message>
        <location filename="../../app/childw.cpp" line="1020"/>
        <location filename="../../app/documents.cpp" line="579"/>
        <source>Some other window is associated with this file. Please close it first.</source>
        <comment>10230</comment>
        <translation>Ein anderes Fenster ist mit dieser Datei verknüpft. Bitte schließen Sie es zuerst.</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="37"/>
        <source>Opening Files</source>
        <comment>95407</comment>
        <translation>Dateien öffnen</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="75"/>
        <source>Opening file %1 of %2:
%3</source>
        <comment>95406</comment>
        <translation>Datei %1 von %2 wird geöffnet:
%3</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="80"/>
        <location filename="../../app/mdifactory.cpp" line="36"/>
        <source>File does not exist</source>
        <comment>10168</comment>
        <translation>Die Datei existiert nicht</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="83"/>
        <source>This is a folder</source>
        <comment>95402</comment>
        <translation>Dies ist ein Ordner</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="89"/>
        <location filename="../../app/mdifactory.cpp" line="229"/>
        <source>passed over: one audio file is opened at a time</source>
        <comment>95403</comment>
        <translation>übergangen: es wird nur eine Audiodatei zugleich geöffnet</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="114"/>
        <source>These files named on the command line were not opened:</source>
        <comment>95404</comment>
        <translation>Diese auf der Befehlszeile genannten Dateien wurden nicht geöffnet:</translation>
    </message>
    <message>
        <location filename="../../app/commandlinefiles.cpp" line="132"/>
        <location filename="../../app/mdifactory.cpp" line="106"/>
        <location filename="../../app/mdifactory.cpp" line="271"/>
        <location filename="../../app/mdifactory.cpp" line="273"/>
        <source>Error opening file</source>
        <comment>10500</comment>
        <translation>Fehler beim Öffnen der Datei</translation>
    </message>
    <message>
        <location filename="../../app/conversiontask.cpp" line="170"/>
        <source>Unknown error processing </source>
        <comment>10136</comment>
        <translation>Unbekannter Fehler bei der Verarbeitung von </translation>
    </message>
    <message>
        <location filename="../../app/conversiontask.cpp" line="278"/>
        <source>No notes were found in the selection.</source>
        <comment>11620</comment>
        <translation>In der Auswahl wurden keine Noten gefunden.</translation>
    </message>
    <message>
        <location filename="../../app/conversiontask.cpp" line="309"/>
        <source>File %1 of %2: %3</source>
        <comment>20331</comment>
        <translation>Datei %1 von %2: %3</translation>
    </message>
    <message>
        <location filename="../../app/conversiontask.cpp" line="384"/>
        <source>Cannot convert %1:
%2

Skip this file and go on?</source>
        <comment>20333</comment>
        <translation>%1 kann nicht konvertiert werden:
%2

Diese Datei überspringen und fortfahren?</translation>
    </message>
    <message>
        <location filename="../../app/documents.cpp" line="80"/>
        <location filename="../../app/documents.cpp" line="222"/>
        <source>Unsaved</source>
        <comment>10211</comment>
        <translation>Nicht gespeichert</translation>
    </message>
    <message>
        <location filename="../../app/documents.cpp" line="172"/>
        <source>Error opening audio file</source>
        <comment>10250</comment>
        <translation>Fehler beim Öffnen der Audiodatei</translation>
    </message>
    <message>
        <location filename="../../app/documents.cpp" line="174"/>
        <source>This audio file type is not supported</source>
        <comment>10251</comment>
        <translation>Dieser Audiodateityp wird nicht unterstützt</translation>
    </message>
    <message>
        <location filename="../../app/documents.cpp" line="429"/>
        <source>Waiting for the slowed-down audio...</source>
        <comment>20330</comment>
        <translation>Warten auf die verlangsamte Audiodatei...</translation>
    </message>
    <message>
        <location filename="../../app/documents.cpp" line="477"/>
        <source>Error reading MIDI file</source>
        <comment>10786</comment>
        <translation>Fehler beim Lesen der MIDI-Datei</translation>
    </message>
    <message>
        <location filename="../../app/genutil.cpp" line="60"/>
        <source>The take %1 lacks its last %2 s of the %3 s recorded: the program ended before the disk had taken them.</source>
        <comment>96200</comment>
        <translation>Der Aufnahme %1 fehlen die letzten %2 s der aufgenommenen %3 s: Das Programm wurde beendet, bevor sie auf den Datenträger geschrieben waren.</translation>
    </message>
    <message>
        <location filename="../../app/genutil.cpp" line="137"/>
        <source>Recordings that were not saved were left when the program ended before: %1. Open them, keep them for later (Ignore) or discard them?</source>
        <comment>93106</comment>
        <translation>Beim letzten Beenden des Programms blieben nicht gespeicherte Aufnahmen zurück: %1. Öffnen, für später aufbewahren (Ignorieren) oder verwerfen?</translation>
    </message>
    <message>
        <location filename="../../app/genutil.cpp" line="141"/>
        <location filename="../../app/genutil.cpp" line="189"/>
        <source>Recordings</source>
        <comment>93107</comment>
        <translation>Aufnahmen</translation>
    </message>
    <message>
        <location filename="../../app/genutil.cpp" line="179"/>
        <source>A recording into %1 was not completed when the program ended before. Its file has been mended: it holds the whole recording, %2, for every program.</source>
        <comment>93160</comment>
        <translation>Eine Aufnahme in %1 wurde beim letzten Beenden des Programms nicht abgeschlossen. Ihre Datei wurde repariert: Sie enthält die ganze Aufnahme, %2, für jedes Programm.</translation>
    </message>
    <message>
        <location filename="../../app/genutil.cpp" line="183"/>
        <source>A recording into %1 was not completed when the program ended before: it lacks its last %2 of the %3 recorded, which the disk had not taken. Its file holds the rest, %4, for every program.</source>
        <comment>96201</comment>
        <translation>Eine Aufnahme in %1 wurde beim letzten Beenden des Programms nicht abgeschlossen: Ihr fehlen die letzten %2 der aufgenommenen %3, die nicht mehr auf den Datenträger geschrieben waren. Ihre Datei enthält den Rest, %4, für jedes Programm.</translation>
    </message>
    <message>
        <location filename="../../app/genutil.cpp" line="205"/>
        <source>Only one Audio file may be opened at a time. Would you like to close the previous Audio file?</source>
        <comment>10153</comment>
        <translation>Es kann nur eine Audiodatei gleichzeitig geöffnet sein. Möchten Sie die vorherige Audiodatei schließen?</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.cpp" line="174"/>
        <source>&amp;Sound Settings...</source>
        <comment>94412</comment>
        <translation>&amp;Klangeinstellungen...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.cpp" line="257"/>
        <source>Error setting Options</source>
        <comment>10472</comment>
        <translation>Fehler beim Übernehmen der Optionen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.cpp" line="302"/>
        <source>The temporary folder %1 is not used: it belongs to another user, is a link, or others may change what is in it. %2 is used instead.</source>
        <comment>94207</comment>
        <translation>Der temporäre Ordner %1 wird nicht verwendet: Er gehört einem anderen Benutzer, ist eine Verknüpfung, oder andere können seinen Inhalt ändern. Stattdessen wird %2 verwendet.</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.cpp" line="886"/>
        <source>RealTime</source>
        <comment>10164</comment>
        <translation>Echtzeit</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.cpp" line="888"/>
        <source>MIDI Window Error</source>
        <translation>Fehler im MIDI-Fenster</translation>
    </message>
    <message>
        <location filename="../../app/mdichild.cpp" line="244"/>
        <source>Save %1?</source>
        <comment>95400</comment>
        <translation>%1 speichern?</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="42"/>
        <source>This is a folder, not a file:</source>
        <comment>93101</comment>
        <translation>Dies ist ein Ordner, keine Datei:</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="44"/>
        <source>This is not a regular file:</source>
        <comment>93102</comment>
        <translation>Dies ist keine gewöhnliche Datei:</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="51"/>
        <location filename="../../app/mdifactory.cpp" line="70"/>
        <source>Unknown file type</source>
        <comment>10495</comment>
        <translation>Unbekannter Dateityp</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="68"/>
        <location filename="../../app/mdifactory.cpp" line="124"/>
        <source>GS files are no longer supported.</source>
        <comment>10496</comment>
        <translation>GS-Dateien werden nicht mehr unterstützt.</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="146"/>
        <source>MIDI Window Error</source>
        <comment>10475</comment>
        <translation>Fehler im MIDI-Fenster</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="274"/>
        <location filename="../../app/mdifactory.cpp" line="277"/>
        <source>These dropped files were not opened:</source>
        <comment>95410</comment>
        <translation>Diese abgelegten Dateien wurden nicht geöffnet:</translation>
    </message>
    <message>
        <location filename="../../app/mdifactory.cpp" line="289"/>
        <source>and %1 more</source>
        <comment>95405</comment>
        <translation>und %1 weitere</translation>
    </message>
</context>
</TS>
