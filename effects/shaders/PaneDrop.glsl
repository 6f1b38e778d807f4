// Panes of the input picture as glass. Until the panes exist, the picture passes through.
void main()
{
	fragColor = texture( inputTexture, i_uv );
}
