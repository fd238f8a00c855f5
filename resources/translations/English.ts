<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's texts are written in English: this file has no
     translations, it makes "English" a language the program lists. -->
<TS version="2.1" language="en_US" sourcelanguage="en">
</TS>
