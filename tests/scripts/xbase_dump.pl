#!/usr/bin/perl
# Prints a table as Perl's XBase module (Debian's libdbd-xbase-perl) reads it, for the
# cross-reader tests: one JSON line per record,
#   {"recno":N,"deleted":true|false,"fields":[[NAME,VALUE],...]}
# with XBase's own values (numbers and dates as numbers, logicals 1/0, memos as text, undef as
# null). Text bytes are written as \u00XX escapes of the bytes themselves (Windows-1252), so
# the reader on the other side decides how to decode them.
use strict;
use warnings;
use XBase;
use JSON::PP;

my $file = shift or die "usage: xbase_dump.pl TABLE\n";
my $table = XBase->new($file) or die "xbase_dump.pl: $file: " . XBase->errstr . "\n";
my @names = $table->field_names;
my $json = JSON::PP->new->ascii;
for my $i (0 .. $table->last_record) {
    my ($deleted, @values) = $table->get_record($i);
    die "xbase_dump.pl: $file: record " . ($i + 1) . ": " . $table->errstr . "\n"
        unless defined $deleted;
    print $json->encode({
        recno   => $i + 1,
        deleted => $deleted ? JSON::PP::true : JSON::PP::false,
        fields  => [ map { [ $names[$_], $values[$_] ] } 0 .. $#names ],
    }), "\n";
}
$table->close;
