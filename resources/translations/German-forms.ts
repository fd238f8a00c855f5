<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>BasePage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="97"/>
        <source>Unknown error.</source>
        <translation>Unbekannter Fehler.</translation>
    </message>
</context>
<context>
    <name>IntroPage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="157"/>
        <source>Welcome to the RUVO Recognition System!</source>
        <translation>Willkommen beim Erkennungssystem RUVO!</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="159"/>
        <source>This wizard will help you to accomplish basic recognition tasks in a few easy steps.</source>
        <translation>Dieser Assistent hilft Ihnen, grundlegende Erkennungsaufgaben in wenigen einfachen Schritten zu erledigen.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="161"/>
        <source>Please refer to the documentation for a detailed reference of RUVO features.</source>
        <translation>Eine ausführliche Beschreibung aller Funktionen von RUVO finden Sie in der Dokumentation.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="164"/>
        <source>Transcribe Pre-recorded MP3 or Wave</source>
        <translation>Vorhandene MP3- oder WAV-Aufnahme transkribieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="165"/>
        <source>Record a composition then transcribe it</source>
        <translation>Ein Stück aufnehmen und dann transkribieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="166"/>
        <source>Real-time Recognition</source>
        <translation>Echtzeit-Erkennung</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="167"/>
        <location filename="../../dialogs/ruvowizard.cpp" line="205"/>
        <source>Show Quick Start Guide</source>
        <translation>Schnelleinstieg anzeigen</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="168"/>
        <source>Close the Wizard</source>
        <translation>Assistenten schließen</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="175"/>
        <source>Show this Wizard on start-up</source>
        <translation>Diesen Assistenten beim Start anzeigen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../app/mainwindow.ui" line="6"/>
        <source>RUVO</source>
        <translation>RUVO</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="8"/>
        <source>mainwindow</source>
        <translation>mainwindow</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="13"/>
        <source>Open an audio or MIDI file, or drop one on this window.</source>
        <translation>Öffnen Sie eine Audio- oder MIDI-Datei oder ziehen Sie eine auf dieses Fenster.</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="23"/>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="25"/>
        <location filename="../../app/mainwindow.ui" line="26"/>
        <source>Reopen most recently used items</source>
        <translation>Zuletzt verwendete Dateien erneut öffnen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="27"/>
        <source>R&amp;eopen</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="46"/>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="56"/>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="61"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="80"/>
        <source>Main Toolbar</source>
        <translation>Hauptwerkzeugleiste</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="100"/>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="101"/>
        <source>Open Audio, MIDI or Note Editor file</source>
        <translation>Audio-, MIDI- oder Noteneditor-Datei öffnen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="102"/>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="109"/>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="110"/>
        <source>Save file</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="111"/>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="117"/>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="118"/>
        <source>Save file with different name</source>
        <translation>Datei unter anderem Namen speichern</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="119"/>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="124"/>
        <source>Save as &amp;MIDI...</source>
        <translation>Als &amp;MIDI speichern...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="130"/>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="131"/>
        <source>Close current file</source>
        <translation>Aktuelle Datei schließen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="132"/>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="137"/>
        <source>Start &amp;Wizard</source>
        <translation>&amp;Assistent starten</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="138"/>
        <source>Easy perform basic operations in a few steps</source>
        <translation>Grundlegende Aufgaben einfach in wenigen Schritten erledigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="141"/>
        <source>&amp;Batch Convert...</source>
        <translation>Stape&amp;lumwandlung...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="142"/>
        <source>Recognize many files at once</source>
        <translation>Viele Dateien auf einmal erkennen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="146"/>
        <source>&amp;Record Wave</source>
        <translation>Audio auf&amp;nehmen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="147"/>
        <source>Record a new Wave</source>
        <translation>Eine neue Audioaufnahme machen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="148"/>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="154"/>
        <source>Real&amp;Time Recognition</source>
        <translation>&amp;Echtzeit-Erkennung</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="155"/>
        <source>Start Realtime Module</source>
        <translation>Echtzeitmodul starten</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="156"/>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="161"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="162"/>
        <source>Quit RUVO</source>
        <translation>RUVO beenden</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="163"/>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="169"/>
        <source>&amp;Recognition Settings</source>
        <translation>E&amp;rkennungseinstellungen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="170"/>
        <source>Adjust Recognition Settings</source>
        <translation>Erkennungseinstellungen anpassen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="175"/>
        <source>Adjust &amp;Equalizer</source>
        <translation>E&amp;qualizer einstellen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="176"/>
        <source>Show Equalizer window</source>
        <translation>Equalizer-Fenster anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="181"/>
        <source>&amp;Sound Settings...</source>
        <translation>&amp;Klangeinstellungen...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="182"/>
        <source>Open the sound settings or mixer of the system</source>
        <translation>Die Klangeinstellungen oder den Mixer des Systems öffnen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="187"/>
        <source>&amp;General Options</source>
        <translation>&amp;Allgemeine Optionen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="188"/>
        <source>Set up General Options</source>
        <translation>Allgemeine Optionen einrichten</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="193"/>
        <source>&amp;Languages...</source>
        <translation>&amp;Sprachen...</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="194"/>
        <source>Select or create another localization</source>
        <translation>Eine andere Sprache auswählen oder anlegen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="197"/>
        <source>&amp;Minimize All</source>
        <translation>Alle &amp;minimieren</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="198"/>
        <location filename="../../app/mainwindow.ui" line="199"/>
        <source>Minimize all windows</source>
        <translation>Alle Fenster minimieren</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="202"/>
        <source>&amp;Help Topics</source>
        <translation>&amp;Hilfethemen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="203"/>
        <source>Show Help Topics</source>
        <translation>Hilfethemen anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="206"/>
        <source>&amp;Features</source>
        <translation>&amp;Funktionen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="207"/>
        <location filename="../../app/mainwindow.ui" line="208"/>
        <source>Show list of features</source>
        <translation>Liste der Funktionen anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="209"/>
        <source>features</source>
        <translation>features</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="212"/>
        <source>&amp;Quick Start</source>
        <translation>&amp;Schnelleinstieg</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="213"/>
        <source>Show Quick Start Guide</source>
        <translation>Schnelleinstieg anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="214"/>
        <source>quickstart</source>
        <translation>quickstart</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="217"/>
        <source>Show &amp;News</source>
        <translation>&amp;Neuigkeiten anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="218"/>
        <location filename="../../app/mainwindow.ui" line="219"/>
        <source>Show News from Internet</source>
        <translation>Neuigkeiten aus dem Internet anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="222"/>
        <source>&amp;Web Site</source>
        <translation>&amp;Website</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="223"/>
        <location filename="../../app/mainwindow.ui" line="224"/>
        <source>Open RUVO site in Web Browser </source>
        <translation>RUVO-Website im Webbrowser öffnen </translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="227"/>
        <source>&amp;Online FAQ</source>
        <translation>&amp;Online-FAQ</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="228"/>
        <location filename="../../app/mainwindow.ui" line="229"/>
        <source>Open Online FAQ in Web Browser </source>
        <translation>Online-FAQ im Webbrowser öffnen </translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="232"/>
        <source>&amp;User Forum</source>
        <translation>&amp;Benutzerforum</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="233"/>
        <location filename="../../app/mainwindow.ui" line="234"/>
        <source>Open User Forum in Web Browser </source>
        <translation>Benutzerforum im Webbrowser öffnen </translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="237"/>
        <source>&amp;About</source>
        <translation>&amp;Über RUVO</translation>
    </message>
    <message>
        <location filename="../../app/mainwindow.ui" line="238"/>
        <location filename="../../app/mainwindow.ui" line="239"/>
        <source>Show About dialog</source>
        <translation>Informationen über RUVO anzeigen</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="170"/>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="172"/>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="173"/>
        <source>Copyright © 2026 KELANDRA</source>
        <translation>Copyright © 2026 KELANDRA</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="174"/>
        <source>Contact:</source>
        <translation>Kontakt:</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="177"/>
        <source>Support:</source>
        <translation>Support:</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="179"/>
        <source>Website:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="184"/>
        <source>%1 is free software: you may share and change it under the terms of the GNU General Public License, version 3 or (at your option) any later version. It comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.</source>
        <translation>%1 ist freie Software: Sie dürfen sie unter den Bedingungen der GNU General Public License, Version 3 oder (nach Ihrer Wahl) jeder späteren Version, weitergeben und verändern. Sie wird OHNE JEDE GEWÄHRLEISTUNG geliefert, soweit das Gesetz es zulässt.</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="191"/>
        <source>Licence and third-party software</source>
        <translation>Lizenz und Software Dritter</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="192"/>
        <source>The licence and the notices of the third-party software it contains and uses are in the help (%1) and in the folder %2.</source>
        <translation>Die Lizenz und die Hinweise zur Software Dritter, die das Programm enthält und verwendet, stehen in der Hilfe (%1) und im Ordner %2.</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="197"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="202"/>
        <source>click here</source>
        <translation>hier klicken</translation>
    </message>
    <message>
        <location filename="../../dialogs/aboutbox.cpp" line="205"/>
        <source>Transcriber</source>
        <translation>Transcriber</translation>
    </message>
</context>
<context>
    <name>TChildM</name>
    <message>
        <location filename="../../app/childm.cpp" line="158"/>
        <location filename="../../app/childm.cpp" line="180"/>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="160"/>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="162"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="165"/>
        <location filename="../../app/childm.cpp" line="181"/>
        <source>Sync Play</source>
        <translation>Synchrone Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="167"/>
        <source>Edit MIDI File Properties...</source>
        <translation>Eigenschaften der MIDI-Datei bearbeiten...</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="168"/>
        <location filename="../../app/childm.cpp" line="197"/>
        <source>Edit current MIDI file properties</source>
        <translation>Eigenschaften der aktuellen MIDI-Datei bearbeiten</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="169"/>
        <source>Transpose</source>
        <translation>Transponieren</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="170"/>
        <location filename="../../app/childm.cpp" line="186"/>
        <source>Transpose all notes up or down</source>
        <translation>Alle Noten nach oben oder unten transponieren</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="172"/>
        <source>Set Instrument</source>
        <translation>Instrument festlegen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="173"/>
        <location filename="../../app/childm.cpp" line="190"/>
        <source>Change all notes to a specific instrument</source>
        <translation>Allen Noten ein bestimmtes Instrument zuweisen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="175"/>
        <source>&amp;Associate with Audio...</source>
        <translation>Mit Audio &amp;verknüpfen...</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="176"/>
        <source>Associate MIDI data with an Audio file</source>
        <translation>MIDI-Daten mit einer Audiodatei verknüpfen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="178"/>
        <source>&amp;Open Associated Audio</source>
        <translation>Verknüpftes Audio ö&amp;ffnen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="179"/>
        <source>Open associated Audio file</source>
        <translation>Verknüpfte Audiodatei öffnen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="183"/>
        <source>Composition Analysis</source>
        <translation>Stückanalyse</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="185"/>
        <source>&amp;Transpose</source>
        <translation>&amp;Transponieren</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="189"/>
        <source>Set &amp;Instrument</source>
        <translation>&amp;Instrument festlegen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="192"/>
        <source>&amp;Composition Analysis</source>
        <translation>&amp;Stückanalyse</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="196"/>
        <source>Edit MIDI File &amp;Properties...</source>
        <translation>&amp;Eigenschaften der MIDI-Datei bearbeiten...</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="242"/>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="246"/>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="249"/>
        <source>O&amp;perations</source>
        <translation>Ak&amp;tionen</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="257"/>
        <source>P&amp;layback</source>
        <translation>&amp;Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="269"/>
        <source>&amp;Play</source>
        <translation>&amp;Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="270"/>
        <source>S&amp;ync Play</source>
        <translation>S&amp;ynchrone Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="271"/>
        <source>Pa&amp;use</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <location filename="../../app/childm.cpp" line="272"/>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
</context>
<context>
    <name>TChildW</name>
    <message>
        <location filename="../../app/childw.ui" line="39"/>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="55"/>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="139"/>
        <source>&amp;Transcribe</source>
        <translation>&amp;Transkribieren</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="145"/>
        <source>P&amp;layback</source>
        <translation>&amp;Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="159"/>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="198"/>
        <source>&amp;Transcribe Audio into MIDI</source>
        <translation>Audio in MIDI &amp;transkribieren</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="201"/>
        <source>Transcribe Audio into MIDI commands</source>
        <translation>Audio in MIDI-Befehle transkribieren</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="204"/>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="213"/>
        <source>Play &amp;All</source>
        <translation>&amp;Alles wiedergeben</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="216"/>
        <location filename="../../app/childw.ui" line="219"/>
        <source>Play All</source>
        <translation>Alles wiedergeben</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="231"/>
        <source>&amp;Play Selection</source>
        <translation>Auswahl &amp;wiedergeben</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="234"/>
        <location filename="../../app/childw.ui" line="237"/>
        <source>Play Selection</source>
        <translation>Auswahl wiedergeben</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="252"/>
        <source>Pa&amp;use</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="255"/>
        <location filename="../../app/childw.ui" line="258"/>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="273"/>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="276"/>
        <location filename="../../app/childw.ui" line="279"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="287"/>
        <location filename="../../app/childw.ui" line="290"/>
        <location filename="../../app/childw.ui" line="293"/>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="296"/>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="305"/>
        <location filename="../../app/childw.ui" line="308"/>
        <source>Select From Start</source>
        <translation>Ab Anfang auswählen</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="317"/>
        <source>Select To End</source>
        <translation>Bis Ende auswählen</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="320"/>
        <source>Select up to End</source>
        <translation>Bis zum Ende auswählen</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="332"/>
        <location filename="../../app/childw.ui" line="335"/>
        <source>Left Channel</source>
        <translation>Linker Kanal</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="347"/>
        <location filename="../../app/childw.ui" line="350"/>
        <source>Right Channel</source>
        <translation>Rechter Kanal</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="362"/>
        <location filename="../../app/childw.ui" line="365"/>
        <source>Channel Sum</source>
        <translation>Kanalsumme</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="377"/>
        <location filename="../../app/childw.ui" line="380"/>
        <source>Channel Difference</source>
        <translation>Kanaldifferenz</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="392"/>
        <source>Slo&amp;w Playback</source>
        <translation>&amp;Langsame Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../app/childw.ui" line="395"/>
        <location filename="../../app/childw.ui" line="398"/>
        <source>Slow Playback</source>
        <translation>Langsame Wiedergabe</translation>
    </message>
</context>
<context>
    <name>TDrumDetectionForm</name>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="186"/>
        <source>Drum Detection</source>
        <translation>Schlagzeugerkennung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="187"/>
        <source>Parameters</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="188"/>
        <source>Detection sensitivity:</source>
        <translation>Erkennungsempfindlichkeit:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="190"/>
        <source>Ignore Velocities</source>
        <translation>Anschlagstärken ignorieren</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="191"/>
        <source>Percussions</source>
        <translation>Schlaginstrumente</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="192"/>
        <source>Differentiate Instruments by Pitch</source>
        <translation>Instrumente nach Tonhöhe unterscheiden</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="193"/>
        <source>High-pitched</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="194"/>
        <source>above</source>
        <translation>über</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="195"/>
        <source>Medium (Default)</source>
        <translation>Mittel (Standard)</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="196"/>
        <source>Bass Drum</source>
        <translation>Bassdrum</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="197"/>
        <source>below</source>
        <translation>unter</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="199"/>
        <source>Boost</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="201"/>
        <source>Assign to</source>
        <translation>Zuweisen an</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="203"/>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="204"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="205"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="206"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/drumdetectionform.cpp" line="207"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TEquaForm</name>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="334"/>
        <source>All to 100%</source>
        <translation>Alle auf 100 %</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="335"/>
        <source>All to 50%</source>
        <translation>Alle auf 50 %</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="336"/>
        <source>All to 0%</source>
        <translation>Alle auf 0 %</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="329"/>
        <source>Equalizer</source>
        <translation>Equalizer</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="330"/>
        <source>Pitch</source>
        <translation>Tonhöhe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="331"/>
        <source>Scale Mask</source>
        <translation>Tonleitermaske</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="332"/>
        <source>Note :</source>
        <translation>Note:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="333"/>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="341"/>
        <source>Key:</source>
        <translation>Tonart:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="342"/>
        <source>Major (M)</source>
        <translation>Dur (M)</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="343"/>
        <source>Minor (m)</source>
        <translation>Moll (m)</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="344"/>
        <source>Use recognized Key (if detected)</source>
        <translation>Erkannte Tonart verwenden (falls erkannt)</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="345"/>
        <source>Apply Scale Mask</source>
        <translation>Tonleitermaske anwenden</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="346"/>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="347"/>
        <source>Presets</source>
        <translation>Voreinstellungen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="348"/>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="349"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="350"/>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="351"/>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="352"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="353"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="354"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/equalizer.cpp" line="355"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TFormRealTime</name>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="336"/>
        <source>RealTime Recognition</source>
        <translation>Echtzeit-Erkennung</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="345"/>
        <source>Main Toolbar</source>
        <translation>Hauptwerkzeugleiste</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="357"/>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="357"/>
        <source>Start recording MIDI</source>
        <translation>MIDI-Aufnahme starten</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="358"/>
        <source>Auto Record</source>
        <translation>Automatisch aufnehmen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="358"/>
        <source>Auto recording</source>
        <translation>Automatische Aufnahme</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="359"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="359"/>
        <source>Stop recording</source>
        <translation>Aufnahme beenden</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="360"/>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="360"/>
        <source>Select devices</source>
        <translation>Geräte auswählen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="361"/>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="362"/>
        <source>Equalizer</source>
        <translation>Equalizer</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="362"/>
        <source>Show Equalizer window</source>
        <translation>Equalizer-Fenster anzeigen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="363"/>
        <source>Mixer</source>
        <translation>Mixer</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="363"/>
        <source>Mixer Settings</source>
        <translation>Mixer-Einstellungen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="376"/>
        <source>Recognize now</source>
        <translation>Jetzt erkennen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="378"/>
        <source>Start recognition process</source>
        <translation>Erkennung starten</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="380"/>
        <source>Play MIDI notes</source>
        <translation>MIDI-Noten wiedergeben</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="382"/>
        <source>Play recognized MIDI notes</source>
        <translation>Erkannte MIDI-Noten wiedergeben</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="384"/>
        <source>Algorithm:</source>
        <translation>Algorithmus:</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="388"/>
        <source>List of available algorithms</source>
        <translation>Liste der verfügbaren Algorithmen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="391"/>
        <source>Recorded Notes</source>
        <translation>Aufgenommene Noten</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="394"/>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="409"/>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="411"/>
        <source>Close RealTime Recognition Module</source>
        <translation>Echtzeit-Erkennungsmodul schließen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="412"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="414"/>
        <source>Cancel recording</source>
        <translation>Aufnahme abbrechen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="415"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="417"/>
        <source>Help on Recorder</source>
        <translation>Hilfe zur Aufnahme</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="454"/>
        <source>Left Level Meter</source>
        <translation>Pegelanzeige links</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="464"/>
        <source>Noise Gate</source>
        <translation>Rauschsperre</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="467"/>
        <source>Noise suppression level</source>
        <translation>Stärke der Rauschunterdrückung</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="489"/>
        <source>Harm. filter</source>
        <translation>Oberton-Filter</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="492"/>
        <source>Harmonics filtering</source>
        <translation>Filterung der Obertöne</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="501"/>
        <source>Polyphony</source>
        <translation>Stimmen</translation>
    </message>
    <message>
        <location filename="../../realtime/formrealtime.cpp" line="504"/>
        <source>Number of voices</source>
        <translation>Anzahl der Stimmen</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <location filename="../../foundation/thelpwindow.ui" line="14"/>
        <source>RUVO Help System</source>
        <translation>RUVO-Hilfe</translation>
    </message>
    <message>
        <location filename="../../foundation/thelpwindow.ui" line="31"/>
        <source>On Top</source>
        <translation>Im Vordergrund</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="102"/>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="103"/>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="114"/>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="119"/>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="122"/>
        <source>Back to the previous page (%1)</source>
        <translation>Zurück zur vorigen Seite (%1)</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="125"/>
        <source>Forward</source>
        <translation>Vor</translation>
    </message>
    <message>
        <location filename="../../foundation/help.cpp" line="129"/>
        <source>Forward to the next page (%1)</source>
        <translation>Vor zur nächsten Seite (%1)</translation>
    </message>
</context>
<context>
    <name>TInputStringForm</name>
    <message>
        <location filename="../../foundation/inputstringform.cpp" line="44"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location filename="../../foundation/inputstringform.cpp" line="45"/>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <location filename="../../foundation/inputstringform.cpp" line="46"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../foundation/inputstringform.cpp" line="47"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../foundation/inputstringform.cpp" line="48"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TLanguagesForm</name>
    <message>
        <location filename="../../dialogs/languagesform.cpp" line="62"/>
        <source>Language Manager</source>
        <translation>Sprachverwaltung</translation>
    </message>
    <message>
        <location filename="../../dialogs/languagesform.cpp" line="63"/>
        <source>Select Active Language:</source>
        <translation>Aktive Sprache:</translation>
    </message>
    <message>
        <location filename="../../dialogs/languagesform.cpp" line="64"/>
        <source>Restart the program to apply.</source>
        <translation>Gilt nach einem Neustart des Programms.</translation>
    </message>
    <message>
        <location filename="../../dialogs/languagesform.cpp" line="65"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/languagesform.cpp" line="66"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/languagesform.cpp" line="67"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TLatencyForm</name>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="9"/>
        <source>Calibrate Device Latency</source>
        <translation>Gerätelatenz kalibrieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="22"/>
        <source>Latency:</source>
        <translation>Latenz:</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="34"/>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="46"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="54"/>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="59"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="66"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="73"/>
        <source>Use Any Key to Tap</source>
        <translation>Klopfen Sie mit einer beliebigen Taste</translation>
    </message>
    <message>
        <location filename="../../dialogs/latencyform.ui" line="78"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>TMidiPropertyForm</name>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="26"/>
        <source>Copyright String</source>
        <translation>Copyright-Vermerk</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="40"/>
        <source>Tonality</source>
        <translation>Tonart</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="59"/>
        <source>Analyse</source>
        <translation>Analysieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="66"/>
        <source>Major</source>
        <translation>Dur</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="76"/>
        <source>Minor</source>
        <translation>Moll</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="95"/>
        <source>Meter</source>
        <translation>Taktart</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="101"/>
        <source>Meter  =</source>
        <translation>Taktart  =</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="177"/>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="199"/>
        <source>Quarters per minute</source>
        <translation>Viertel pro Minute</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="229"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="243"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="253"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../dialogs/midipropertyform.ui" line="260"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TNewsForm</name>
    <message>
        <location filename="../../dialogs/newsform.cpp" line="484"/>
        <source>RUVO News</source>
        <translation>RUVO-Neuigkeiten</translation>
    </message>
    <message>
        <location filename="../../dialogs/newsform.cpp" line="485"/>
        <source>Show news on start-up</source>
        <translation>Neuigkeiten beim Start anzeigen</translation>
    </message>
    <message>
        <location filename="../../dialogs/newsform.cpp" line="486"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <location filename="../../dialogs/newsform.cpp" line="560"/>
        <source>Fetching News...</source>
        <translation>Neuigkeiten werden abgerufen...</translation>
    </message>
    <message>
        <location filename="../../dialogs/newsform.cpp" line="619"/>
        <source>Cannot access current news.</source>
        <translation>Die aktuellen Neuigkeiten sind nicht erreichbar.</translation>
    </message>
    <message>
        <location filename="../../dialogs/newsform.cpp" line="663"/>
        <source>dd MMM yyyy</source>
        <translation>dd. MMM yyyy</translation>
    </message>
</context>
<context>
    <name>TNotePropertyForm</name>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="27"/>
        <source>Select Instrument</source>
        <translation>Instrument auswählen</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="36"/>
        <source>MIDI Instrument</source>
        <translation>MIDI-Instrument</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="57"/>
        <source>Transpose</source>
        <translation>Transponieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="66"/>
        <source>Transpose by</source>
        <translation>Transponieren um</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="83"/>
        <source>semitones</source>
        <translation>Halbtöne</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="98"/>
        <source>Change Velocity</source>
        <translation>Anschlagstärke ändern</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="107"/>
        <source>Change velocity by</source>
        <translation>Anschlagstärke ändern um</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="144"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="158"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/notepropertyform.ui" line="168"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TOptionsForm</name>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="14"/>
        <location filename="../../dialogs/optionsform.ui" line="102"/>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="30"/>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="36"/>
        <source>Ask to</source>
        <translation>Nachfragen vor</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="42"/>
        <source>Save Unsaved Wave</source>
        <translation>Speichern ungespeicherter Audiodaten</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="49"/>
        <source>Close Previous Wave</source>
        <translation>Schließen der vorherigen Audiodatei</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="56"/>
        <source>Save Unsaved MIDI</source>
        <translation>Speichern ungespeicherter MIDI-Daten</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="66"/>
        <source>Interface</source>
        <translation>Oberfläche</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="72"/>
        <source>Start up with Wizard</source>
        <translation>Mit dem Assistenten starten</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="79"/>
        <source>Large Icons</source>
        <translation>Große Symbole</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="86"/>
        <source>Show news (requires Internet access)</source>
        <translation>Neuigkeiten anzeigen (erfordert Internetzugang)</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="96"/>
        <source>Auto Save</source>
        <translation>Automatisch speichern</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="109"/>
        <source>Recognition Settings &amp;&amp; Equalizer</source>
        <translation>Erkennungseinstellungen &amp;&amp; Equalizer</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="127"/>
        <source>Processing</source>
        <translation>Verarbeitung</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="133"/>
        <source>When processing Audio</source>
        <translation>Bei der Verarbeitung von Audio</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="139"/>
        <source>Auto open Pelvaro Editor</source>
        <translation>Pelvaro-Editor automatisch öffnen</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="146"/>
        <source>Auto open Composition Analysis</source>
        <translation>Stückanalyse automatisch öffnen</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="156"/>
        <source>Temporary Files</source>
        <translation>Temporäre Dateien</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="162"/>
        <source>Directory for Temporary Files :</source>
        <translation>Ordner für temporäre Dateien:</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="176"/>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="183"/>
        <source>Remove All</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="190"/>
        <source>Record to Temporary Files</source>
        <translation>In temporäre Dateien aufnehmen</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="197"/>
        <source>Create Slow Audio Files Immediately</source>
        <translation>Langsame Audiodateien sofort erstellen</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="215"/>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="221"/>
        <source>Audio Devices</source>
        <translation>Audiogeräte</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="227"/>
        <source>Audio Input</source>
        <translation>Audioeingang</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="237"/>
        <source>Audio Output</source>
        <translation>Audioausgang</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="250"/>
        <source>MIDI Devices</source>
        <translation>MIDI-Geräte</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="256"/>
        <source>MIDI Input</source>
        <translation>MIDI-Eingang</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="270"/>
        <source>MIDI Output</source>
        <translation>MIDI-Ausgang</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="280"/>
        <source>Never Send &quot;Program Change&quot; Command to MIDI Devices</source>
        <translation>Nie den Befehl „Program Change“ an MIDI-Geräte senden</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="298"/>
        <source>Misc</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="304"/>
        <source>Note Naming</source>
        <translation>Notenbezeichnung</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="352"/>
        <source>Device Latency</source>
        <translation>Gerätelatenz</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="358"/>
        <source>Wave Latency</source>
        <translation>Audio-Latenz</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="372"/>
        <location filename="../../dialogs/optionsform.ui" line="400"/>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="379"/>
        <location filename="../../dialogs/optionsform.ui" line="407"/>
        <source>Calibrate...</source>
        <translation>Kalibrieren...</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="386"/>
        <source>MIDI Latency</source>
        <translation>MIDI-Latenz</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="438"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="448"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="455"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/optionsform.ui" line="462"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TRealtimePage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="423"/>
        <source>Click &lt;b&gt;Finish&lt;/b&gt; to start the Realtime Recognition Module.</source>
        <translation>Klicken Sie auf &lt;b&gt;Fertigstellen&lt;/b&gt;, um das Echtzeit-Erkennungsmodul zu starten.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="425"/>
        <source>You will hear the recognized notes as they are being detected.</source>
        <translation>Sie hören die erkannten Noten, sobald sie erkannt werden.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="426"/>
        <source>Use the sound settings or mixer of the system to select the recording source.</source>
        <translation>Wählen Sie die Aufnahmequelle in den Klangeinstellungen oder im Mixer des Systems aus.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="433"/>
        <source>Real-time Recognition</source>
        <translation>Echtzeit-Erkennung</translation>
    </message>
</context>
<context>
    <name>TRecognitionSettings</name>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="308"/>
        <source>Recognition Settings</source>
        <translation>Erkennungseinstellungen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="309"/>
        <source>Wave-&gt;Pitch</source>
        <translation>Audio-&gt;Tonhöhe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="310"/>
        <source>Pitch-&gt;MIDI</source>
        <translation>Tonhöhe-&gt;MIDI</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="311"/>
        <source>Tuning</source>
        <translation>Stimmung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="312"/>
        <source>MIDI Options</source>
        <translation>MIDI-Optionen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="313"/>
        <source>Pitch Detection</source>
        <translation>Tonhöhenerkennung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="314"/>
        <source>Current Method Setup</source>
        <translation>Einstellungen des aktuellen Verfahrens</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="315"/>
        <source>Veltrin algorithm is a general purpose recognition algorithm.</source>
        <translation>Der Veltrin-Algorithmus ist ein Erkennungsverfahren für alle Zwecke.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="316"/>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="319"/>
        <source>Setup...</source>
        <translation>Einrichten...</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="318"/>
        <source>Drum Detection algorithm is used to recognize drum tracks. Drums can be differentiated by pitch.</source>
        <translation>Der Schlagzeug-Algorithmus erkennt Schlagzeugspuren. Die Trommeln lassen sich nach Tonhöhe unterscheiden.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="320"/>
        <source>Local Auto Tuning</source>
        <translation>Lokale automatische Stimmung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="321"/>
        <source>Time Shift of Bass (Shifted Back)</source>
        <translation>Zeitversatz des Basses (zurück)</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="322"/>
        <source>Monophonic Mode</source>
        <translation>Monophoner Modus</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="323"/>
        <source>Harmonic Filter</source>
        <translation>Obertonfilter</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="324"/>
        <source>Use Equalizer to choose pitch ranges for recognition.</source>
        <translation>Tonhöhenbereiche der Erkennung im Equalizer wählen.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="325"/>
        <source>Set Equalizer...</source>
        <translation>Equalizer einstellen...</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="326"/>
        <source>Read more on &lt;a href=&quot;chm:settingrecognitionparameters&quot;&gt;how to choose recognition settings&lt;/a&gt;.</source>
        <translation>Lesen Sie mehr darüber, &lt;a href=&quot;chm:settingrecognitionparameters&quot;&gt;wie Sie die Erkennungseinstellungen wählen&lt;/a&gt;.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="328"/>
        <source>Filtering</source>
        <translation>Filterung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="329"/>
        <source>Minimal Note Duration, ms</source>
        <translation>Minimale Notendauer, ms</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="330"/>
        <source>Minimal Note Velocity</source>
        <translation>Minimale Anschlagstärke</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="331"/>
        <source>Transcription</source>
        <translation>Transkription</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="332"/>
        <source>Maximal Polyphony</source>
        <translation>Maximale Polyphonie</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="333"/>
        <source>Separate Tracks by Volume</source>
        <translation>Spuren nach Lautstärke trennen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="334"/>
        <source>Dynamics:</source>
        <translation>Dynamik:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="335"/>
        <source>decrease</source>
        <translation>verringern</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="336"/>
        <source>increase</source>
        <translation>erhöhen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="337"/>
        <source>Try to autodetect Global Tuning</source>
        <translation>Globale Stimmung automatisch erkennen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="338"/>
        <source>Autodetect Global Tuning even if algorithm ignores it</source>
        <translation>Globale Stimmung auch dann erkennen, wenn der Algorithmus sie nicht verwendet</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="339"/>
        <source>Manual Global Tuning:</source>
        <translation>Globale Stimmung manuell:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="340"/>
        <source>cents</source>
        <translation>Cent</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="341"/>
        <source>Tonality</source>
        <translation>Tonart</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="342"/>
        <source>Determine Automatically</source>
        <translation>Automatisch bestimmen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="343"/>
        <source>Major</source>
        <translation>Dur</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="344"/>
        <source>Minor</source>
        <translation>Moll</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="345"/>
        <source>Meter</source>
        <translation>Taktart</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="346"/>
        <source>Meter  =</source>
        <translation>Taktart  =</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="347"/>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="348"/>
        <source>Quarters per minute</source>
        <translation>Viertel pro Minute</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="349"/>
        <source>MIDI Instrument</source>
        <translation>MIDI-Instrument</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="350"/>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="351"/>
        <source>Presets</source>
        <translation>Voreinstellungen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="352"/>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="353"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="354"/>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="355"/>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="356"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="357"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="358"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/recognitionsettings.cpp" line="359"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TRecordPage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="389"/>
        <source>Click &lt;b&gt;Next&lt;/b&gt; to open Wave Recorder and make the recording. </source>
        <translation>Klicken Sie auf &lt;b&gt;Weiter&lt;/b&gt;, um die Audioaufnahme zu öffnen und die Aufnahme zu machen. </translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="391"/>
        <source>The Wizard will proceed once the recording is completed.</source>
        <translation>Sobald die Aufnahme abgeschlossen ist, fährt der Assistent fort.</translation>
    </message>
</context>
<context>
    <name>TShowFeaturesForm</name>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="17"/>
        <source>Composition Analysis</source>
        <translation>Stückanalyse</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="30"/>
        <source>Tonality</source>
        <translation>Tonart</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="36"/>
        <source>Probable Tonalities:</source>
        <translation>Wahrscheinliche Tonarten:</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="79"/>
        <source>Accept</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="86"/>
        <source>Analyse</source>
        <translation>Analysieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="106"/>
        <source>Current tonality is:</source>
        <translation>Aktuelle Tonart:</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="159"/>
        <source>Tuning</source>
        <translation>Stimmung</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="180"/>
        <source>Tuning:</source>
        <translation>Stimmung:</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="228"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="242"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <location filename="../../dialogs/showfeaturesform.ui" line="249"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TVeltrinSettingsForm</name>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="120"/>
        <source>Veltrin Algorithm Setup</source>
        <translation>Einstellungen des Veltrin-Algorithmus</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="121"/>
        <source>Parameters</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="122"/>
        <source>Detection sensitivity:</source>
        <translation>Erkennungsempfindlichkeit:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="123"/>
        <source>Increase if there are missing notes.&lt;br&gt;Decrease if there are too many extra notes.</source>
        <translation>Erhöhen, wenn Noten fehlen.&lt;br&gt;Verringern, wenn zu viele zusätzliche Noten erscheinen.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="124"/>
        <source>Overtone Filtering</source>
        <translation>Obertonfilterung</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="125"/>
        <source>Increase if there are extra higher-pitched overtone notes.&lt;br&gt;Decrease if there are missing higher-pitched notes.</source>
        <translation>Erhöhen, wenn zusätzliche höhere Obertonnoten erscheinen.&lt;br&gt;Verringern, wenn höhere Noten fehlen.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="127"/>
        <source>Vibrato Suppression:</source>
        <translation>Vibrato-Unterdrückung:</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="129"/>
        <source>Increase if longer notes are fragmented.&lt;br&gt;Decrease if adjacent notes are merged.</source>
        <translation>Erhöhen, wenn längere Noten zerstückelt werden.&lt;br&gt;Verringern, wenn benachbarte Noten verschmelzen.</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="132"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="133"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="134"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../settings_ui/veltrinsettingsform.cpp" line="135"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TWaveRecForm</name>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="365"/>
        <source>Wave Recorder</source>
        <translation>Audioaufnahme</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="366"/>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="367"/>
        <source>Start Recording</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="368"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="369"/>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="370"/>
        <location filename="../../dialogs/waverecorderform.cpp" line="371"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="372"/>
        <source>Mixer</source>
        <translation>Mixer</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="373"/>
        <source>Mixer Settings</source>
        <translation>Mixer-Einstellungen</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="374"/>
        <source>Main Toolbar</source>
        <translation>Hauptwerkzeugleiste</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="375"/>
        <source>Samples Per Second</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="376"/>
        <source>Number of samples per second</source>
        <translation>Anzahl der Abtastwerte pro Sekunde</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="377"/>
        <source>Channels</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="378"/>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="379"/>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="380"/>
        <source>Recorded Data</source>
        <translation>Aufgenommene Daten</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="381"/>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="382"/>
        <source>Bytes:</source>
        <translation>Bytes:</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="383"/>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="384"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="385"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="386"/>
        <source>Left Level Meter</source>
        <translation>Pegelanzeige links</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="387"/>
        <source>Right Level Meter</source>
        <translation>Pegelanzeige rechts</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="388"/>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <location filename="../../dialogs/waverecorderform.cpp" line="389"/>
        <source>Turns Meter on or off.</source>
        <translation>Schaltet die Pegelanzeige ein oder aus.</translation>
    </message>
</context>
<context>
    <name>TiLongOperationForm</name>
    <message>
        <location filename="../../foundation/longoperationform.ui" line="35"/>
        <source>Processing...</source>
        <translation>Verarbeitung läuft...</translation>
    </message>
    <message>
        <location filename="../../foundation/longoperationform.ui" line="102"/>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../../foundation/longoperationform.ui" line="115"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TransCompletePage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="343"/>
        <source>Congratulations!</source>
        <translation>Herzlichen Glückwunsch!</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="345"/>
        <source>You have now completed the recognition process.</source>
        <translation>Sie haben die Erkennung nun abgeschlossen.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="346"/>
        <source>To see recognition samples, click on one of the following buttons.</source>
        <translation>Um Erkennungsbeispiele anzusehen, klicken Sie auf eine der folgenden Schaltflächen.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="348"/>
        <source>See Samples</source>
        <translation>Beispiele ansehen</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="350"/>
        <source>Open Samples folder</source>
        <translation>Beispielordner öffnen</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="352"/>
        <source>Go to WWW Samples</source>
        <translation>Beispiele im Web</translation>
    </message>
</context>
<context>
    <name>TransOpenPage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="227"/>
        <source>Please type in source file name or press &lt;b&gt;Browse&lt;/b&gt; button, then press &lt;b&gt;Next&lt;/b&gt; button to proceed.</source>
        <translation>Bitte geben Sie den Namen der Quelldatei ein oder klicken Sie auf &lt;b&gt;Durchsuchen&lt;/b&gt;. Klicken Sie dann auf &lt;b&gt;Weiter&lt;/b&gt;, um fortzufahren.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="229"/>
        <source>The Wave window will open automatically.</source>
        <translation>Das Audiofenster wird automatisch geöffnet.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="231"/>
        <source>Select Audio File</source>
        <translation>Audiodatei auswählen</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="237"/>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
</context>
<context>
    <name>TransSettingsPage</name>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="275"/>
        <source>Select the appropriate recognition preset from the list.</source>
        <translation>Wählen Sie die passende Erkennungsvoreinstellung aus der Liste.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="277"/>
        <source>You may also adjust recognition settings manually by clicking &lt;b&gt;Settings&lt;/b&gt;, or load them from a disk file by clicking &lt;b&gt;Import&lt;/b&gt;.</source>
        <translation>Sie können die Erkennungseinstellungen auch mit &lt;b&gt;Einstellungen&lt;/b&gt; von Hand anpassen oder mit &lt;b&gt;Importieren&lt;/b&gt; aus einer Datei laden.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="280"/>
        <source>&lt;b&gt;Setting selection is crucial&lt;/b&gt;. Several attempts are usually needed to get sufficient transcription quality. </source>
        <translation>&lt;b&gt;Die Wahl der Einstellungen ist entscheidend&lt;/b&gt;. Meist sind mehrere Versuche nötig, um eine ausreichende Qualität der Transkription zu erreichen. </translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="283"/>
        <source>Click on &lt;b&gt;Next&lt;/b&gt; to start recognition. This may take a few moments, please wait.</source>
        <translation>Klicken Sie auf &lt;b&gt;Weiter&lt;/b&gt;, um die Erkennung zu starten. Das kann einen Moment dauern, bitte warten Sie.</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="286"/>
        <source>Recognition Preset</source>
        <translation>Erkennungsvoreinstellung</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="291"/>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="296"/>
        <location filename="../../dialogs/ruvowizard.cpp" line="319"/>
        <source>Settings...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <location filename="../../dialogs/ruvowizard.cpp" line="331"/>
        <source>There is no open audio file to transcribe.</source>
        <translation>Es ist keine Audiodatei zum Transkribieren geöffnet.</translation>
    </message>
</context>
</TS>
