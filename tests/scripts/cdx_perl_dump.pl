#!/usr/bin/perl
# Dumps one tag of a .cdx with Debian's XBase::Index, in cdx_dump's format:
#   key<TAB>recno, character keys as hex without trailing blanks/NULs, numeric keys as numbers.
# usage: cdx_perl_dump.pl FILE.cdx TAG C|N
use strict;
use warnings;
use XBase::Index;

my ($file, $tag, $type) = @ARGV;
die "usage: $0 FILE.cdx TAG C|N\n" unless defined $type;
my $idx = XBase::Index->new($file, tag => $tag, type => $type)
  or die "cannot open tag $tag of $file: " . XBase::Index->errstr . "\n";
$idx->prepare_select;
while (my ($key, $recno) = $idx->fetch) {
  if ($type eq 'N') {
    print "$key\t$recno\n";
  } else {
    $key =~ s/[ \0]+\z//;
    print unpack("H*", $key), "\t$recno\n";
  }
}
