// The page's script; the form and result views are built on top of this.
