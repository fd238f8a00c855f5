<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test translation file: a later edition of English.ts (one text changed).
     Rebuild with `lrelease Updated.ts -qm Updated.qm`. -->
<TS version="2.1" language="en_GB">
<context>
    <name>QObject</name>
    <message>
        <source>Source text</source>
        <comment>90001</comment>
        <translation>Updated text</translation>
    </message>
</context>
</TS>
