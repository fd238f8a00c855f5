<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test translation file: entries keyed like the program's own texts
     (context "QObject", the identifier as disambiguation). Rebuild with
     `lrelease English.ts -qm English.qm`. -->
<TS version="2.1" language="en_GB">
<context>
    <name>QObject</name>
    <message>
        <source>Source text</source>
        <comment>90001</comment>
        <translation>Translated text</translation>
    </message>
    <message>
        <source>Source text</source>
        <comment>90002</comment>
        <translation>Second translated text</translation>
    </message>
    <message>
        <source>Short id</source>
        <comment>00943</comment>
        <translation>Short id translated</translation>
    </message>
    <message>
        <source>Plain key</source>
        <translation>Plain key translated</translation>
    </message>
    <message>
        <source>Umlaut</source>
        <comment>90004</comment>
        <translation>Müller ♪</translation>
    </message>
</context>
</TS>
